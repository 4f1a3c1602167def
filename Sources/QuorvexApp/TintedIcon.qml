// A monochrome SVG icon drawn in any colour: the picture is used as a stencil
// and the tint fills what it covers.
import QtQuick

Canvas {
    id: icon

    property url source
    property color tint: "black"

    onSourceChanged: loadImage(source)
    onTintChanged: requestPaint()
    onImageLoaded: requestPaint()
    Component.onCompleted: loadImage(source)

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        if (!isImageLoaded(source))
            return;
        ctx.drawImage(source, 0, 0, width, height);
        ctx.globalCompositeOperation = "source-in";
        ctx.fillStyle = tint;
        ctx.fillRect(0, 0, width, height);
    }
}
