// One permission: a green check or a red cross, its name, and a "Grant"
// button only while it is missing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    id: row

    property bool granted
    property string label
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
    Label {
        objectName: "permissionLabel"
        text: row.label
        textFormat: Text.PlainText
    }
    Item { Layout.fillWidth: true }
    Button {
        id: grantButton
        objectName: "grantButton"
        visible: !row.granted
        text: "Grant"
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
            implicitWidth: 56
            implicitHeight: 22
            radius: 5
            color: grantButton.down ? Qt.darker(row.accentColor, 1.2) : row.accentColor
        }
    }
}
