// The last picture of each window, taken from the screen while the window
// was visible and whole; taking one only asks the compositor, whose answer
// comes on the event loop.
#pragma once

#include "platform/Geometry.h"
#include "platform/Image.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::wayland {

class RegionCapture;
class WaylandConnection;

class WindowPictures {
public:
    explicit WindowPictures(WaylandConnection& conn);
    ~WindowPictures();
    WindowPictures(const WindowPictures&) = delete;
    WindowPictures& operator=(const WindowPictures&) = delete;

    // Asks for a picture of `rect` (global layout coordinates) on that output,
    // unless one for `id` is already on its way.
    void take(std::uint32_t id, std::uint32_t output, const Rect& rect);
    // Waits, at most `bound`, until the compositor has said what it will
    // copy for every picture asked for: from then on each copy is made from
    // the next frame the compositor draws.
    void awaitCopies(std::chrono::milliseconds bound);
    // Waits, at most `bound`, for the pictures of `ids` on their way.
    void awaitPictures(const std::vector<std::uint32_t>& ids, std::chrono::milliseconds bound);

    // The latest picture of `id`, or none.
    ImageRef last(std::uint32_t id);
    // Pictures of windows not in `ids` are dropped.
    void keepOnly(const std::unordered_set<std::uint32_t>& ids);

private:
    void collect();

    WaylandConnection& conn_;
    std::unordered_map<std::uint32_t, std::unique_ptr<RegionCapture>> inFlight_;
    std::unordered_map<std::uint32_t, ImageRef> last_;
};

} // namespace platform::wayland
