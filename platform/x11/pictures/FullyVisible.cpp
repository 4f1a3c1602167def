// Uncovered clients by rectangles and stacking order.
#include "platform/x11/pictures/FullyVisible.h"

#include <algorithm>
#include <unordered_map>

namespace platform::x11 {

namespace {

// Picks the clients whose whole frame shows on screen, working only from the snapshot passed in.
// When the scan read the drawn windows, each client is matched to the root's child that holds it
// and tested against what is drawn above that child. Otherwise the listed frames are walked from
// the top down. Both ways require a viewable, unhidden client with a known frame inside the root,
// but the first returns them in frontFirst order and the second in stacking order.
bool insideRoot(const RootRect& frame, int rootWidth, int rootHeight)
{
    return frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= rootWidth && frame.y + frame.height <= rootHeight;
}

// The listed frames, top first: what covers a client is what was seen before it.
std::vector<xcb_window_t> byListedFrames(const ClientSnapshot& snapshot,
                                         const std::unordered_map<xcb_window_t, const ClientRecord*>& records,
                                         int rootWidth, int rootHeight)
{
    std::vector<xcb_window_t> visible;
    std::vector<RootRect> above;
    for (xcb_window_t window : snapshot.stackedTopFirst) {
        auto it = records.find(window);
        if (it == records.end() || !it->second->viewable || !it->second->frameRect)
            continue;
        const RootRect& frame = *it->second->frameRect;
        const bool covered =
            std::any_of(above.begin(), above.end(), [&](const RootRect& r) { return r.overlap(frame) > 0; });
        if (insideRoot(frame, rootWidth, rootHeight) && !covered && !it->second->hidden)
            visible.push_back(window);
        // A hidden or partly off-screen frame is not reported itself, yet still counts as covering
        // those below it.
        above.push_back(frame);
    }
    return visible;
}

} // namespace

std::vector<xcb_window_t> fullyVisibleClients(const ClientSnapshot& snapshot, int rootWidth, int rootHeight)
{
    std::unordered_map<xcb_window_t, const ClientRecord*> records;
    for (const ClientRecord& r : snapshot.frontFirst)
        records.emplace(r.window, &r);
    if (!snapshot.drawnRead)
        return byListedFrames(snapshot, records, rootWidth, rootHeight);

    // Each client by the root's child that holds it (its frame, or itself
    // where nothing frames it), and everything drawn above that child.
    std::unordered_map<xcb_window_t, std::size_t> position;
    for (std::size_t i = 0; i < snapshot.drawnBottomFirst.size(); ++i)
        position.emplace(snapshot.drawnBottomFirst[i].window, i);
    std::vector<xcb_window_t> visible;
    for (const ClientRecord& r : snapshot.frontFirst) {
        if (!r.viewable || r.hidden || !r.frameRect || !insideRoot(*r.frameRect, rootWidth, rootHeight))
            continue;
        const xcb_window_t holder = r.frame != XCB_WINDOW_NONE ? r.frame : r.window;
        auto at = position.find(holder);
        // Without a place in the drawn order, nothing can be said about what lies above, so the
        // client is left out.
        if (at == position.end())
            continue;
        const RootRect& frame = snapshot.drawnBottomFirst[at->second].rect;
        // The search starts one past the holder, which would otherwise cover itself: with five
        // entries and the holder at index 2, entries 3 and 4 are tested.
        const bool covered = std::any_of(snapshot.drawnBottomFirst.begin() + std::ptrdiff_t(at->second) + 1,
                                         snapshot.drawnBottomFirst.end(),
                                         [&](const DrawnWindow& d) { return d.rect.overlap(frame) > 0; });
        if (!covered)
            visible.push_back(r.window);
    }
    return visible;
}

} // namespace platform::x11
