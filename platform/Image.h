// Pictures handed between the desktop and the views: immutable and shared, so
// a cached thumbnail can be shown again without copying its pixels.
#pragma once

#include <QImage>

#include <memory>

namespace platform {

using ImageRef = std::shared_ptr<const QImage>;

inline ImageRef makeImage(QImage image)
{
    if (image.isNull())
        return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

} // namespace platform
