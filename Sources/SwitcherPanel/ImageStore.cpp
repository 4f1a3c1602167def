// Reference-counted source keys for shared pictures.
#include "Sources/SwitcherPanel/ImageStore.h"

#include "Sources/SwitcherPanel/ThumbnailShape.h"

#include <QMutexLocker>

QString ImageStore::acquire(const QString& kind, std::uint32_t windowID, const platform::ImageRef& image)
{
    // A missing picture gets an empty key, which release() ignores, so callers can pair the two
    // calls without checking.
    if (!image)
        return {};
    QMutexLocker lock(&mutex_);
    // Pictures are told apart by address, not by pixels: an equal picture in another QImage gets
    // its own key.
    const Identity identity{kind, windowID, image.get()};
    auto found = keys_.constFind(identity);
    if (found != keys_.constEnd()) {
        ++entries_[*found].users;
        return *found;
    }
    const QString key = QStringLiteral("%1/%2/%3").arg(kind).arg(windowID).arg(nextSerial_++);
    entries_.insert(key, Entry{identity, image, nullptr, 1});
    keys_.insert(identity, key);
    return key;
}

void ImageStore::release(const QString& key)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&mutex_);
    auto it = entries_.find(key);
    // The count drops inside this condition, and only for a key that was found; the code below
    // runs for the last user alone.
    if (it == entries_.end() || --it->users > 0)
        return;
    // Must come before the erase, since the identity lives inside the entry.
    keys_.remove(it->identity);
    entries_.erase(it);
}

platform::ImageRef ImageStore::find(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    auto it = entries_.constFind(key);
    return it == entries_.constEnd() ? nullptr : it->image;
}

platform::ImageRef ImageStore::findShaped(const QString& key, double areaWidth, double areaHeight, double radius)
{
    QMutexLocker lock(&mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return nullptr;
    // The first call's size and radius decide the shape for the entry's lifetime; later calls get
    // the same result whatever they pass. If clipping yields a null image, the plain picture
    // stands in.
    if (!it->shaped) {
        QImage shaped = thumbnailshape::clipToArea(*it->image, areaWidth, areaHeight, radius);
        it->shaped = shaped.isNull() ? it->image : platform::makeImage(std::move(shaped));
    }
    return it->shaped;
}
