// The card box in device pixels, from the GUI application's pixel ratio.
#include "platform/qt/CardPicture.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace platform::qt {

PixelSize cardBox()
{
    static const PixelSize box = [] {
        // Without a GUI application there is no screen to be sharp for.
        const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        const double ratio = app ? std::clamp(app->devicePixelRatio(), 1.0, 4.0) : 1.0;
        return PixelSize{int(std::ceil(kCardPointWidth * ratio)), int(std::ceil(kCardPointHeight * ratio))};
    }();
    return box;
}

QImage iconCard(PixelSize card, const QImage* icon)
{
    if (card.empty())
        card = cardBox();
    QImage image(card.width, card.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(QColor(0x3a, 0x3a, 0x3c));
    if (icon && !icon->isNull()) {
        QImage scaled = *icon;
        if (scaled.width() > card.width || scaled.height() > card.height)
            scaled = scaled.scaled(card.width, card.height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&image);
        painter.drawImage((card.width - scaled.width()) / 2, (card.height - scaled.height()) / 2, scaled);
    }
    return image;
}

} // namespace platform::qt
