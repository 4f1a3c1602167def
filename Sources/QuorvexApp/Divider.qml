// A thin separator line across the width of its layout.
import QtQuick
import QtQuick.Layouts

Rectangle {
    SystemPalette { id: systemPalette }

    Layout.fillWidth: true
    implicitHeight: 1
    color: systemPalette.mid
    opacity: 0.6
}
