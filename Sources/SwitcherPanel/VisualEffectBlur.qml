// The switcher's backdrop: a dark translucent fill. Blurring what lies behind
// the window is the compositor's work (a rule by window class), not ours.
import QtQuick

Rectangle {
    // Kept so the backdrop is described as the box asks for it: the
    // heads-up-display material, blended with what lies behind the window.
    property int material: 13
    property int blendingMode: 0

    color: Qt.rgba(0.11, 0.11, 0.12, 0.72)
    antialiasing: true
}
