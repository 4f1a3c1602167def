// One requirement: a green check or a red cross, its name, and only while it
// is missing a line saying what is missing and a button that helps fix it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    id: row

    property bool granted
    property string label
    property string detail
    property real detailFontSize: 8.5
    property color accentColor
    property real buttonFontSize: 8.5

    signal grant()

    Image {
        objectName: "statusIcon"
        source: row.granted ? "icons/checkmark.circle.fill.svg" : "icons/xmark.circle.fill.svg"
        sourceSize.width: 18
        sourceSize.height: 18
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: "permissionLabel"
            text: row.label
            textFormat: Text.PlainText
        }
        Label {
            objectName: "permissionDetail"
            Layout.fillWidth: true
            visible: !row.granted && text.length > 0
            text: row.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pointSize: row.detailFontSize
            opacity: 0.6
        }
    }
    Button {
        id: grantButton
        objectName: "fixButton"
        visible: !row.granted
        // Nothing on Linux can grant these from here; the page says how.
        text: "How to fix"
        font.pointSize: row.buttonFontSize
        onClicked: row.grant()

        contentItem: Text {
            text: grantButton.text
            font: grantButton.font
            color: grantButton.palette.highlightedText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitWidth: 72
            implicitHeight: 22
            radius: 5
            color: grantButton.down ? Qt.darker(row.accentColor, 1.2) : row.accentColor
        }
    }
}
