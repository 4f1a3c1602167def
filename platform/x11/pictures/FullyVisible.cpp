// Uncovered clients by frame rectangles and stacking order.
#include "platform/x11/pictures/FullyVisible.h"

#include <algorithm>
#include <unordered_map>

namespace platform::x11 {

std::vector<xcb_window_t> fullyVisibleClients(const ClientSnapshot& snapshot, int rootWidth, int rootHeight)
{
    std::unordered_map<xcb_window_t, const ClientRecord*> records;
    for (const ClientRecord& r : snapshot.frontFirst)
        records.emplace(r.window, &r);
    std::vector<xcb_window_t> visible;
    std::vector<RootRect> above;
    for (xcb_window_t window : snapshot.stackedTopFirst) {
        auto it = records.find(window);
        if (it == records.end() || !it->second->viewable || !it->second->frameRect)
            continue;
        const RootRect& frame = *it->second->frameRect;
        const bool inside = frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= rootWidth
            && frame.y + frame.height <= rootHeight;
        const bool covered =
            std::any_of(above.begin(), above.end(), [&](const RootRect& r) { return r.overlap(frame) > 0; });
        if (inside && !covered && !it->second->hidden)
            visible.push_back(window);
        above.push_back(frame);
    }
    return visible;
}

} // namespace platform::x11
