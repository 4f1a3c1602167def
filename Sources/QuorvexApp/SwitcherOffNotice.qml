// The top of the settings window while the switcher is off: that it is off,
// why, and what to do (a free modifier, one click; Start; how to free the keys).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvex.Settings

Rectangle {
    id: notice

    required property AppStateBridge appState
    property real captionSize: 8.5
    property real headlineSize: 10.5

    visible: !appState.isMonitoring
    implicitHeight: visible ? content.implicitHeight + 24 : 0
    color: Qt.rgba(1, 0.23, 0.19, 0.08)
    border.color: Qt.rgba(1, 0.23, 0.19, 0.5)
    radius: 6

    ColumnLayout {
        id: content
        x: 12
        y: 12
        width: notice.width - 24
        spacing: 8

        RowLayout {
            spacing: 8
            Rectangle {
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: "#ff3b30"
            }
            Label {
                objectName: "offTitle"
                text: "The switcher is off"
                font.pointSize: notice.headlineSize
                font.bold: true
            }
        }
        Label {
            objectName: "offReason"
            Layout.fillWidth: true
            text: notice.appState.offReason
            // Names other programs: never markup.
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: notice.appState.offOffers
                Button {
                    required property var modelData
                    objectName: "useModifierButton"
                    text: modelData.label
                    highlighted: true
                    onClicked: notice.appState.modifierKey = modelData.key
                }
            }
            Button {
                objectName: "offStartButton"
                text: "Start"
                onClicked: notice.appState.toggleMonitoring()
            }
        }
        Label {
            objectName: "ctrlTabCost"
            Layout.fillWidth: true
            visible: text.length > 0
            text: notice.appState.ctrlTabCost
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pointSize: notice.captionSize
        }
        Label {
            objectName: "howToFree"
            Layout.fillWidth: true
            visible: text.length > 0
            text: notice.appState.howToFree
            // Names other programs: never markup.
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pointSize: notice.captionSize
            opacity: 0.8
        }
    }
}
