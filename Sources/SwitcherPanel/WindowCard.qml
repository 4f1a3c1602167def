// One window in the strip: its picture, its application's icon and name, its
// title, and the accent highlight while it is the selected one.
import QtQuick

Item {
    id: card

    required property string ownerName
    required property string windowName
    required property string thumbnail
    required property string appIcon
    property bool isSelected: false
    property color accentColor: "#308cc6"

    signal clicked()

    readonly property int cardWidth: 220
    readonly property int cardHeight: 180

    width: cardWidth
    height: cardHeight

    // Ease-in-out over 0.15 s, shared by every animated change of the card.
    component Eased: NumberAnimation {
        duration: 150
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }
    component EasedColor: ColorAnimation {
        duration: 150
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    // Fill, outline and content scale together around the centre; the card
    // keeps its place in the row.
    Item {
        id: body
        objectName: "body"
        anchors.fill: parent
        scale: card.isSelected ? 1.02 : 1.0
        Behavior on scale { Eased {} }

        Rectangle {
            objectName: "fill"
            anchors.fill: parent
            radius: 12
            antialiasing: true
            color: card.isSelected ? Qt.rgba(card.accentColor.r, card.accentColor.g, card.accentColor.b, 0.3)
                                   : Qt.rgba(1, 1, 1, 0.05)
            Behavior on color { EasedColor {} }
        }

        Column {
            anchors.centerIn: parent
            spacing: 12

            Item {
                id: pictureArea
                objectName: "pictureArea"
                width: card.cardWidth - 20
                height: card.cardHeight - 60

                // The rounded corners come with the picture itself (the image
                // provider cuts them), as rectangles are all that can clip here.
                Image {
                    id: picture
                    objectName: "picture"
                    anchors.fill: parent
                    visible: card.thumbnail !== ""
                    source: card.thumbnail
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }

                Rectangle {
                    objectName: "placeholder"
                    anchors.fill: parent
                    visible: !picture.visible
                    radius: 8
                    antialiasing: true
                    color: Qt.rgba(0.557, 0.557, 0.576, 0.3)

                    // The application's own icon where it has one: a card
                    // is told apart by it until the window's picture comes.
                    Image {
                        objectName: "placeholderIcon"
                        anchors.centerIn: parent
                        width: 64
                        height: 64
                        visible: card.appIcon !== ""
                        source: card.appIcon
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }

                    Image {
                        anchors.centerIn: parent
                        visible: card.appIcon === ""
                        source: "qrc:/symbols/macwindow.svg"
                        sourceSize: Qt.size(46, 38)
                    }
                }
            }

            Item {
                objectName: "labelRow"
                width: card.cardWidth
                height: Math.max(icon.visible ? icon.height : 0, labels.height)

                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Image {
                        id: icon
                        objectName: "appIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        visible: card.appIcon !== ""
                        source: card.appIcon
                        fillMode: Image.Stretch
                        smooth: true
                    }

                    Column {
                        id: labels
                        objectName: "labels"
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        // What the texts may take: the card less its insets,
                        // the icon and the gap before the free space.
                        readonly property real available: card.cardWidth - 16 - 8 - (icon.visible ? icon.width + 8 : 0)

                        // Titles and names come from other programs: plain text
                        // only. Each is cut a little way around its line:
                        // marks stacked by the dozen on one letter would
                        // otherwise paint over the picture and out of the card.
                        // The room kept is half the text's size on each side,
                        // more than real scripts take (the stacked marks of
                        // Vietnamese capitals reach a quarter above the line).
                        Item {
                            width: title.width
                            height: title.height

                            Item {
                                objectName: "titleLine"
                                readonly property real room: title.font.pixelSize / 2
                                x: -room
                                y: -room
                                width: parent.width + 2 * room
                                height: parent.height + 2 * room
                                clip: true

                                Text {
                                    id: title
                                    objectName: "title"
                                    x: parent.room
                                    y: parent.room
                                    width: Math.min(implicitWidth, labels.available)
                                    text: card.ownerName
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    wrapMode: Text.NoWrap
                                }
                            }
                        }

                        Item {
                            visible: card.windowName !== ""
                            width: subtitle.width
                            height: subtitle.height

                            Item {
                                objectName: "subtitleLine"
                                readonly property real room: subtitle.font.pixelSize / 2
                                x: -room
                                y: -room
                                width: parent.width + 2 * room
                                height: parent.height + 2 * room
                                clip: true

                                Text {
                                    id: subtitle
                                    objectName: "subtitle"
                                    x: parent.room
                                    y: parent.room
                                    width: Math.min(implicitWidth, labels.available)
                                    text: card.windowName
                                    textFormat: Text.PlainText
                                    color: Qt.rgba(1, 1, 1, 0.6)
                                    font.pixelSize: 10
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    wrapMode: Text.NoWrap
                                }
                            }
                        }
                    }
                }
            }
        }

        // Stroked on the edge like the fill's outline, half inside, half out.
        Rectangle {
            objectName: "outline"
            anchors.fill: parent
            anchors.margins: -1.5
            radius: 13.5
            antialiasing: true
            color: "transparent"
            border.width: 3
            border.color: card.isSelected ? card.accentColor : "transparent"
            Behavior on border.color { EasedColor {} }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: card.clicked()
    }
}
