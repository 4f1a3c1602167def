// The switcher's backdrop: a dark translucent fill. Blurring what lies behind
// the window is the compositor's work (a rule by window class), not ours.
import QtQuick

Rectangle {
    color: Qt.rgba(0.11, 0.11, 0.12, 0.72)
    antialiasing: true
}
