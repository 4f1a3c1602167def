// Captures in flight and the pictures they left.
#include "platform/wayland/pictures/WindowPictures.h"

#include "platform/wayland/pictures/RegionCapture.h"
#include "platform/wayland/toplevels/WaylandConnection.h"

#include <cmath>

namespace platform::wayland {

// Requests move through two maps: take() puts a capture in inFlight_, the connection's events
// advance its stage, and collect() turns a ready one into an entry of last_. Nothing announces a
// finished picture, so take(), awaitPictures(), last() and keepOnly() call collect() themselves. A
// failed capture is dropped and leaves the window's earlier picture in place.
WindowPictures::WindowPictures(WaylandConnection& conn) : conn_(conn) {}

WindowPictures::~WindowPictures() = default;

void WindowPictures::take(std::uint32_t id, std::uint32_t output, const Rect& rect)
{
    // A finished capture still in the map would count as on its way and block this request.
    collect();
    if (!conn_.ok() || inFlight_.contains(id))
        return;
    const auto info = [&]() -> std::optional<OutputInfo> {
        for (const OutputInfo& o : conn_.outputs().list()) {
            if (o.registryName == output)
                return o;
        }
        return std::nullopt;
    }();
    if (!info)
        return;
    // The part of the window on that output, in the output's own coordinates.
    const double left = std::max(rect.x, info->rect.x);
    const double top = std::max(rect.y, info->rect.y);
    const double right = std::min(rect.x + rect.width, info->rect.x + info->rect.width);
    const double bottom = std::min(rect.y + rect.height, info->rect.y + info->rect.height);
    // With an output at x 1920, 1920 wide, and a window at x 1800, 400 wide, left is 1920 and
    // right 2200: x becomes 0 and width 280.
    const int x = static_cast<int>(std::lround(left - info->rect.x));
    const int y = static_cast<int>(std::lround(top - info->rect.y));
    const int width = static_cast<int>(std::lround(right - left));
    const int height = static_cast<int>(std::lround(bottom - top));
    // A window wholly beside the output gives a negative or zero extent here.
    if (width <= 0 || height <= 0)
        return;
    // Given a null manager, shm or output, the capture starts out failed, and the next collect()
    // drops it.
    inFlight_[id] = std::make_unique<RegionCapture>(conn_.screencopy(), conn_.shm(), conn_.outputs().output(output),
                                                    x, y, width, height);
    conn_.flush();
}

void WindowPictures::collect()
{
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        const RegionCapture::Stage stage = it->second->stage();
        if (stage == RegionCapture::Stage::ready)
            last_[it->first] = makeImage(it->second->image());
        if (stage == RegionCapture::Stage::ready || stage == RegionCapture::Stage::failed)
            it = inFlight_.erase(it);
        else
            ++it;
    }
}

void WindowPictures::awaitCopies(std::chrono::milliseconds bound)
{
    // A failed capture has left awaitingBuffer too, so it does not hold up the wait.
    conn_.waitUntil(
        [this] {
            for (const auto& [id, capture] : inFlight_) {
                if (capture->stage() == RegionCapture::Stage::awaitingBuffer)
                    return false;
            }
            return true;
        },
        bound);
    // Copy requests are made inside callbacks during the wait; the flush sends those still
    // buffered.
    conn_.flush();
}

void WindowPictures::awaitPictures(const std::vector<std::uint32_t>& ids, std::chrono::milliseconds bound)
{
    conn_.waitUntil(
        [&] {
            for (std::uint32_t id : ids) {
                auto it = inFlight_.find(id);
                // An id without a capture counts as done, so it cannot use up the bound.
                if (it != inFlight_.end() && (it->second->stage() == RegionCapture::Stage::awaitingBuffer
                                              || it->second->stage() == RegionCapture::Stage::copying))
                    return false;
            }
            return true;
        },
        bound);
    collect();
}

ImageRef WindowPictures::last(std::uint32_t id)
{
    collect();
    auto it = last_.find(id);
    return it == last_.end() ? nullptr : it->second;
}

void WindowPictures::keepOnly(const std::unordered_set<std::uint32_t>& ids)
{
    collect();
    std::erase_if(last_, [&](const auto& entry) { return !ids.contains(entry.first); });
    // Destroying a capture destroys its frame, so a dropped window's late picture cannot get into
    // last_.
    std::erase_if(inFlight_, [&](const auto& entry) { return !ids.contains(entry.first); });
}

} // namespace platform::wayland
