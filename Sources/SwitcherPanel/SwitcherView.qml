// The whole content of the switcher panel: a rounded translucent box with a
// horizontally scrolling row of window cards that follows the selection.
import QtQuick
import Quorvex.SwitcherPanel

Item {
    id: root

    required property SwitcherModel switcher

    readonly property int cardGap: 16
    readonly property int insetX: 24
    readonly property int insetY: 20
    readonly property real cornerRadius: 16
    readonly property real shadowBlur: 30

    SystemPalette {
        id: systemPalette
    }

    // Black at 0.4, blur radius 30, 10 downwards. The box fills the panel, so
    // the window edge cuts most of it; the rest lies under the backdrop.
    BorderImage {
        objectName: "shadow"
        x: -1.5 * root.shadowBlur
        y: -1.5 * root.shadowBlur + 10
        width: root.width + 3 * root.shadowBlur
        height: root.height + 3 * root.shadowBlur
        border.left: root.cornerRadius + 3 * root.shadowBlur
        border.right: root.cornerRadius + 3 * root.shadowBlur
        border.top: root.cornerRadius + 3 * root.shadowBlur
        border.bottom: root.cornerRadius + 3 * root.shadowBlur
        source: "image://quorvex/shadow/" + root.cornerRadius + "/" + root.shadowBlur
        opacity: 0.4
    }

    VisualEffectBlur {
        objectName: "backdrop"
        anchors.fill: parent
        radius: root.cornerRadius
        material: 13
        blendingMode: 0
    }

    Flickable {
        id: strip
        objectName: "strip"
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: row.width + 2 * root.insetX
        contentHeight: Math.max(height, row.height + 2 * root.insetY)

        Row {
            id: row
            objectName: "row"
            x: root.insetX
            y: (strip.contentHeight - height) / 2
            spacing: root.cardGap

            Repeater {
                id: cards
                objectName: "cards"
                model: root.switcher

                delegate: WindowCard {
                    required property int index
                    isSelected: index === root.switcher.selectedIndex
                    accentColor: systemPalette.highlight
                    onClicked: {
                        root.switcher.selectedIndex = index
                        root.switcher.confirm()
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        anchors.margins: -0.5
        radius: root.cornerRadius + 0.5
        antialiasing: true
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    NumberAnimation {
        id: scrollAnimation
        target: strip
        property: "contentX"
        duration: 150
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    // Only changes scroll: the selection the view opens with does not, so a
    // new panel always starts at the leading end of the row.
    Connections {
        target: root.switcher
        function onSelectedIndexChanged() { root.centreCard(root.switcher.selectedIndex) }
    }

    // Scroll targets are positions: card i is whatever the list holds at i.
    function centreCard(i) {
        const card = cards.itemAt(i)
        if (!card)
            return
        // A list replaced just now is laid out only before the next frame.
        row.forceLayout()
        const centre = row.x + card.x + card.width / 2
        const end = Math.max(0, strip.contentWidth - strip.width)
        scrollAnimation.stop()
        scrollAnimation.from = strip.contentX
        scrollAnimation.to = Math.min(Math.max(centre - strip.width / 2, 0), end)
        scrollAnimation.start()
    }
}
