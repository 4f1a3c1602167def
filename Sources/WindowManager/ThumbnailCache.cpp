// Window pictures: capturing one, and reusing a young capture of an unmoved window.
#include "Sources/WindowManager/WindowManager.h"

const WindowManager::CachedThumb* WindowManager::reusableThumb(std::uint32_t windowID, const platform::Rect& bounds,
                                                                double now) const
{
    auto cached = thumbCache_.find(windowID);
    // Reuse leaves capturedAt alone, so a window that never changes is still
    // captured afresh once its picture is cacheTTL old.
    if (cached != thumbCache_.end() && now - cached->second.capturedAt < cacheTTL
        && cached->second.bounds == bounds)
        return &cached->second;
    return nullptr;
}

platform::ImageRef WindowManager::thumbnailFor(std::uint32_t windowID, const platform::Rect& bounds, double now)
{
    if (const CachedThumb* cached = reusableThumb(windowID, bounds, now))
        return cached->image;

    platform::ImageRef image = generateThumbnail(windowID, bounds);
    if (!image)
        return nullptr; // an older entry stays until pruning or a later capture
    thumbCache_[windowID] = CachedThumb{image, bounds, now};
    return image;
}

platform::ImageRef WindowManager::generateThumbnail(std::uint32_t windowID, const platform::Rect& /*bounds*/)
{
    platform::ImageRef bitmap = desktop_.windowServer.createWindowImage(windowID);
    if (!bitmap || bitmap->isNull())
        return nullptr;
    // The picture's size is its pixel size, whatever density the server tagged it with.
    if (bitmap->devicePixelRatio() != 1.0) {
        QImage image = *bitmap;
        image.setDevicePixelRatio(1.0);
        return platform::makeImage(std::move(image));
    }
    return bitmap;
}
