// A row of joined segments, one of them selected; it keeps no selection of
// its own: it shows `selectedKey` and reports a click with `chosen`.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Control {
    id: control

    // Entries of the form {"key": ..., "label": ...}.
    property var segments: []
    property string selectedKey
    property color accentColor: palette.highlight

    signal chosen(string key)

    implicitHeight: 26
    padding: 1

    background: Rectangle {
        radius: 6
        color: control.palette.button
        border.color: control.palette.mid
    }

    contentItem: RowLayout {
        spacing: 0

        Repeater {
            model: control.segments

            AbstractButton {
                id: segment

                required property var modelData
                required property int index
                readonly property bool selected: modelData.key === control.selectedKey

                objectName: "segment" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                text: modelData.label
                // Not checkable: the highlight comes only from `selectedKey`.
                checked: selected
                onClicked: control.chosen(modelData.key)

                contentItem: Text {
                    text: segment.text
                    textFormat: Text.PlainText
                    font: segment.font
                    color: segment.selected ? control.palette.highlightedText : control.palette.buttonText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? control.accentColor
                         : segment.down ? control.palette.midlight : "transparent"
                }
            }
        }
    }
}
