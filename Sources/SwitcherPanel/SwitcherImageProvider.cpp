// Looks up shared pictures by key; the shadow is drawn once per size asked for.
#include "Sources/SwitcherPanel/SwitcherImageProvider.h"

#include "Sources/SwitcherPanel/ShadowImage.h"

#include <QMutexLocker>

SwitcherImageProvider::SwitcherImageProvider(std::shared_ptr<ImageStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store))
{
}

QImage SwitcherImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Pictures are served at their own size; scaling is left to the item that shows them.
    Q_UNUSED(requestedSize);
    QImage result;
    // For thumbnails and icons the whole id, prefix included, is the store's key. A key already
    // released gives a null image.
    if (id.startsWith(QLatin1String("thumb/"))) {
        if (auto image = store_->findShaped(id, pictureWidth, pictureHeight, pictureRadius))
            result = *image;  // shares the pixels
    } else if (id.startsWith(QLatin1String("icon/"))) {
        if (auto image = store_->find(id))
            result = *image;
    } else if (id.startsWith(QLatin1String("shadow/"))) {
        // Held while drawing too, so two threads asking for the same shadow do not both draw it.
        QMutexLocker lock(&shadowMutex_);
        auto cached = shadows_.constFind(id);
        if (cached != shadows_.constEnd()) {
            result = *cached;
        } else {
            const auto parts = id.split(QLatin1Char('/'));
            // An id with another number of parts leaves the result null, and that is cached as
            // well.
            if (parts.size() == 3)
                result = shadowimage::roundedShadow(parts[1].toDouble(), parts[2].toDouble());
            shadows_.insert(id, result);
        }
    }
    // The caller may pass no size pointer.
    if (size)
        *size = result.size();
    return result;
}
