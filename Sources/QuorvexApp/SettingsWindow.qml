// The "Quorvex Settings" window: fixed size, titled and closable.
import QtQuick
import QtQuick.Window
import Quorvex.Settings

Window {
    id: window

    required property AppStateBridge appState

    title: "Quorvex Settings"
    width: 420
    height: 600
    minimumWidth: 420
    maximumWidth: 420
    minimumHeight: 600
    maximumHeight: 600
    // Customized so that only a title and a close button are asked for: no
    // minimise or maximise. An ordinary window otherwise: it comes to the
    // front when opened and other windows may cover it.
    flags: Qt.Window | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: view.palette.window

    SettingsView {
        id: view
        objectName: "settingsView"
        anchors.fill: parent
        appState: window.appState
    }
}
