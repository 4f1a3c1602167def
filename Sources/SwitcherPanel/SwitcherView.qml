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
    }

    // Only the cards in sight, and about one card either side, exist at any
    // time: a strip of two hundred windows opens as fast as one of five.
    ListView {
        id: strip
        objectName: "strip"
        anchors.fill: parent
        clip: true
        orientation: ListView.Horizontal
        contentHeight: height
        boundsBehavior: Flickable.StopAtBounds
        spacing: root.cardGap
        cacheBuffer: 240
        model: root.switcher
        onCountChanged: root.showOpeningSelection()

        // The row's insets at both ends, scrolled with the cards.
        header: Item {
            width: root.insetX
            height: 1
        }
        footer: Item {
            width: root.insetX
            height: 1
        }

        delegate: WindowCard {
            required property int index
            y: (strip.height - height) / 2
            isSelected: index === root.switcher.selectedIndex
            accentColor: systemPalette.highlight
            onClicked: {
                root.switcher.selectedIndex = index
                root.switcher.confirm()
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

    // Changes scroll, animated. The selection the view opens with is put in
    // sight at once, before the first frame: a panel that opens on the last
    // card (Shift+Tab) with more cards than fit shows that card highlighted,
    // not the leading end. A selection already in sight moves nothing, so
    // the row usually starts at its leading end.
    Connections {
        target: root.switcher
        function onSelectedIndexChanged() { root.centreCard(root.switcher.selectedIndex) }
    }

    // The view is sized after it is made (its width is 0 when completed):
    // the opening place is found once there is a width and a card to place.
    property bool opened: false
    onWidthChanged: showOpeningSelection()
    Component.onCompleted: showOpeningSelection()

    function showOpeningSelection() {
        if (opened || strip.width <= 0)
            return
        strip.forceLayout()
        const i = root.switcher.selectedIndex
        if (i < 0 || i >= strip.count)
            return
        opened = true
        if (!cardInSight(i))
            strip.positionViewAtIndex(i, ListView.Center)
    }

    // Whether card i lies wholly inside the visible part of the strip.
    function cardInSight(i) {
        const card = strip.itemAtIndex(i)
        if (!card)
            return false
        return card.x >= strip.contentX && card.x + card.width <= strip.contentX + strip.width
    }

    // Scroll targets are positions: card i is whatever the list holds at i.
    // The view works out where centring it would put the strip (stopping at
    // the ends, and making the card if it is not there yet); the strip is
    // then put back and moves there animated.
    function centreCard(i) {
        if (i < 0 || i >= strip.count)
            return
        // A list replaced just now is laid out only before the next frame.
        strip.forceLayout()
        scrollAnimation.stop()
        const from = strip.contentX
        strip.positionViewAtIndex(i, ListView.Center)
        const to = strip.contentX
        strip.contentX = from
        scrollAnimation.from = from
        scrollAnimation.to = to
        scrollAnimation.start()
    }
}
