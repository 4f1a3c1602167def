// Window pictures: reusing a young capture of an unmoved window, and taking
// the others after the list is out, a few per turn of the main queue, so the
// panel never waits for them.
#include "Sources/WindowManager/WindowManager.h"

#include <algorithm>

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

platform::ImageRef WindowManager::lastPicture(std::uint32_t windowID) const
{
    auto cached = thumbCache_.find(windowID);
    return cached == thumbCache_.end() ? nullptr : cached->second.image;
}

void WindowManager::takePicturesLater(std::vector<PendingPicture> pending, double now)
{
    // A newer refresh takes over whatever an older one has not taken yet.
    const std::uint64_t generation = ++pictureGeneration_;
    if (pending.empty())
        return;
    // The panel's first frame goes first: neither this process nor the
    // window server is busy with pictures while it is drawn.
    desktop_.mainQueue.asyncAfter(picturesDelay, [self = liveness_.weak(this), generation,
                                                  pending = std::move(pending), now]() mutable {
        if (WindowManager* manager = self.lock())
            manager->takePictures(generation, std::move(pending), now);
    });
}

void WindowManager::takePictures(std::uint64_t generation, std::vector<PendingPicture> pending, double now)
{
    if (generation != pictureGeneration_)
        return;
    const std::size_t count = std::min(pending.size(), picturesPerTurn);
    std::vector<PendingPicture> rest(pending.begin() + static_cast<std::ptrdiff_t>(count), pending.end());
    pending.resize(count);

    std::vector<std::uint32_t> ids;
    for (const PendingPicture& p : pending)
        ids.push_back(p.windowID);
    desktop_.windowServer.prepareWindowImages(ids);
    std::unordered_map<std::uint32_t, platform::ImageRef> fresh;
    for (const PendingPicture& p : pending) {
        platform::ImageRef image = generateThumbnail(p.windowID, p.bounds);
        // No picture: the card keeps what it shows, and an older entry stays
        // until pruning or a later capture.
        if (!image)
            continue;
        // Taken for the refresh that asked, so its age counts from then.
        thumbCache_[p.windowID] = CachedThumb{image, p.bounds, now};
        fresh.emplace(p.windowID, std::move(image));
    }
    showPictures(fresh);
    if (!rest.empty())
        desktop_.mainQueue.async([self = liveness_.weak(this), generation, rest = std::move(rest), now]() mutable {
            if (WindowManager* manager = self.lock())
                manager->takePictures(generation, std::move(rest), now);
        });
}

// The same windows in the same order with new pictures: no card moves and
// the selection stays.
void WindowManager::showPictures(const std::unordered_map<std::uint32_t, platform::ImageRef>& fresh)
{
    if (fresh.empty())
        return;
    std::vector<WindowInfo> updated = windows.get();
    bool changed = false;
    for (WindowInfo& w : updated) {
        if (auto it = fresh.find(w.windowID); it != fresh.end()) {
            w.thumbnail = it->second;
            changed = true;
        }
    }
    if (changed)
        windows = std::move(updated);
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
