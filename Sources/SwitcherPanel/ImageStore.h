// Shared pictures by source key, so QML shows thumbnails and icons without copying them.
#pragma once

#include "platform/Image.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdint>

// Keys look like "thumb/<windowID>/<serial>": the serial changes with every
// new capture, so QML reloads exactly when the picture changed and the image
// cache can keep serving a picture it has already loaded.
class ImageStore {
public:
    // The key for this picture of that window, registered for one more user.
    // The same picture of the same window keeps its key while it has users.
    QString acquire(const QString& kind, std::uint32_t windowID, const platform::ImageRef& image);
    // One user fewer; the picture is dropped with its last user.
    void release(const QString& key);
    // The picture, or none for a key no one holds.
    platform::ImageRef find(const QString& key) const;
    // The picture as shown inside a rounded picture area of that size (see
    // ThumbnailShape); worked out once per picture.
    platform::ImageRef findShaped(const QString& key, double areaWidth, double areaHeight, double radius);

private:
    struct Identity {
        QString kind;
        std::uint32_t windowID;
        const QImage* image;
        bool operator==(const Identity&) const = default;
    };
    struct Entry {
        Identity identity;
        platform::ImageRef image;
        platform::ImageRef shaped;
        int users = 0;
    };
    friend size_t qHash(const Identity& id, size_t seed)
    {
        return qHashMulti(seed, id.kind, id.windowID, id.image);
    }

    // Image providers may be asked from QML's loader threads.
    mutable QMutex mutex_;
    QHash<QString, Entry> entries_;
    QHash<Identity, QString> keys_;
    std::uint64_t nextSerial_ = 1;
};
