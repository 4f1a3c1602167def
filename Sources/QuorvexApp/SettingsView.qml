// The settings window's content: first, while the switcher is off, why and
// what to do; then shortcut, window options, start at login, what Quorvex
// needs from the desktop, usage help and the keyboard monitor's status, all
// bound to the central state.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvex.Settings

Pane {
    id: root

    required property AppStateBridge appState

    // The text styles, relative to the desktop's own font.
    readonly property real bodySize: font.pointSize > 0 ? font.pointSize : 10
    readonly property real title2Size: bodySize * 1.4
    readonly property real headlineSize: bodySize * 1.05
    readonly property real captionSize: bodySize * 0.85
    readonly property real calloutSize: bodySize * 0.95
    readonly property real secondaryOpacity: 0.6
    readonly property color accentColor: palette.highlight

    padding: 0

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: stays in place while the sections scroll below it.
        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 14

            TintedIcon {
                objectName: "headerIcon"
                source: "icons/rectangle.on.rectangle.svg"
                tint: root.accentColor
                Layout.preferredWidth: 44
                Layout.preferredHeight: 36
            }

            ColumnLayout {
                spacing: 2
                Label {
                    objectName: "titleLabel"
                    text: "Quorvex"
                    font.pointSize: root.title2Size
                    font.bold: true
                }
                Label {
                    objectName: "versionLabel"
                    text: "Version " + Qt.application.version
                    font.pointSize: root.captionSize
                    opacity: root.secondaryOpacity
                }
            }
        }

        Divider {}

        // While the switcher is off, that comes first, above anything that
        // scrolls.
        SwitcherOffNotice {
            objectName: "offNotice"
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.bottomMargin: 0
            appState: root.appState
            captionSize: root.captionSize
            headlineSize: root.headlineSize
        }

        Flickable {
            id: body
            objectName: "body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: sections.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds

            ScrollBar.vertical: ScrollBar {
                objectName: "scrollBar"
                policy: body.contentHeight > body.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            ColumnLayout {
                id: sections
                x: 20
                y: 20
                width: body.width - 40
                spacing: 20

                // Shortcut
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Label {
                        text: "Shortcut"
                        font.pointSize: root.headlineSize
                        font.bold: true
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label { text: "Modifier key" }
                        Item { Layout.fillWidth: true }
                        SegmentedControl {
                            objectName: "modifierPicker"
                            Layout.preferredWidth: 260
                            segments: root.appState.segments
                            selectedKey: root.appState.modifierKey
                            accentColor: root.accentColor
                            onChosen: key => root.appState.modifierKey = key
                        }
                    }
                    Label {
                        objectName: "shortcutCaption"
                        text: root.appState.shortcutCaption
                        textFormat: Text.PlainText
                        font.pointSize: root.captionSize
                        opacity: root.secondaryOpacity
                    }
                }

                Divider {}

                // Windows
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Label {
                        text: "Windows"
                        font.pointSize: root.headlineSize
                        font.bold: true
                    }
                    // A toggle moves its own handle first; the write-back is
                    // then announced and the binding takes the state's value.
                    Switch {
                        objectName: "otherSpacesToggle"
                        text: "Include windows from other workspaces"
                        checked: root.appState.includeOtherSpaces
                        onToggled: root.appState.includeOtherSpaces = checked
                    }
                    Switch {
                        objectName: "otherScreensToggle"
                        text: "Include windows from other monitors"
                        checked: root.appState.includeOtherScreens
                        onToggled: root.appState.includeOtherScreens = checked
                    }
                    // A change the disk refused: it holds for this run only.
                    Label {
                        objectName: "settingsError"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.appState.settingsError
                        // Holds a path: never markup.
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pointSize: root.captionSize
                        color: "#ff3b30"
                    }
                }

                Divider {}

                // Startup: the switch shows the autostart file, not a stored flag.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Label {
                        text: "Startup"
                        font.pointSize: root.headlineSize
                        font.bold: true
                    }
                    Switch {
                        objectName: "startAtLoginToggle"
                        text: "Start Quorvex at login"
                        // Where the session runs no autostart entry, the
                        // line below says what does instead.
                        enabled: root.appState.canStartAtLogin
                        checked: root.appState.startsAtLogin
                        onToggled: root.appState.startsAtLogin = checked
                    }
                    TextEdit {
                        objectName: "startAtLoginAdvice"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.appState.startAtLoginAdvice
                        // Holds a path; selectable, so the line can be copied.
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pointSize: root.captionSize
                        color: root.palette.windowText
                        selectionColor: root.palette.highlight
                        selectedTextColor: root.palette.highlightedText
                    }
                    Label {
                        objectName: "startAtLoginError"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: root.appState.startAtLoginError
                        // Holds a path: never markup.
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pointSize: root.captionSize
                        color: "#ff3b30"
                    }
                }

                Divider {}

                // What Quorvex needs from the desktop: either button helps with both.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Label {
                        text: "Requirements"
                        font.pointSize: root.headlineSize
                        font.bold: true
                    }
                    PermissionRow {
                        objectName: "keyboardAccessRow"
                        Layout.fillWidth: true
                        // Green only while the switcher's keys are ours.
                        granted: root.appState.keyboardWorks
                        label: "Keyboard access"
                        detail: root.appState.keyboardAccessDetail
                        accentColor: root.accentColor
                        buttonFontSize: root.captionSize
                        detailFontSize: root.captionSize
                        onGrant: root.appState.requestPermissions()
                    }
                    PermissionRow {
                        objectName: "windowPicturesRow"
                        Layout.fillWidth: true
                        granted: root.appState.hasScreenCapturePermission
                        label: "Window pictures"
                        detail: root.appState.pictureAccessDetail
                        accentColor: root.accentColor
                        buttonFontSize: root.captionSize
                        detailFontSize: root.captionSize
                        onGrant: root.appState.requestPermissions()
                    }
                }

                Divider {}

                // How to Use
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Label {
                        text: "How to Use"
                        font.pointSize: root.headlineSize
                        font.bold: true
                    }
                    Repeater {
                        model: root.appState.usageLines
                        Label {
                            required property int index
                            required property string modelData
                            objectName: "usageLine" + (index + 1)
                            Layout.fillWidth: true
                            // Built from fixed sentences and the modifier's name only.
                            text: modelData
                            textFormat: Text.StyledText
                            wrapMode: Text.WordWrap
                            font.pointSize: root.calloutSize
                        }
                    }
                }

                Divider {}

                // Status of the keyboard monitor.
                RowLayout {
                    Layout.fillWidth: true

                    Rectangle {
                        objectName: "statusDot"
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: root.appState.isMonitoring ? "#34c759" : "#ff3b30"
                    }
                    Label {
                        objectName: "statusLabel"
                        Layout.fillWidth: true
                        text: root.appState.statusText
                        // Names another program: never markup.
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        opacity: root.secondaryOpacity
                    }
                    Button {
                        objectName: "monitorButton"
                        text: root.appState.isMonitoring ? "Stop" : "Start"
                        font.pointSize: root.captionSize
                        // The monitor's state is read again at the click.
                        onClicked: root.appState.toggleMonitoring()
                    }
                }
            }
        }
    }
}
