// Where the compositor has put its windows: the seam between the window list and the compositor's own IPC.
#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::wayland {

struct WindowPlace {
    std::string appId;          // as the compositor reports it (may be empty)
    std::string title;
    std::int32_t pid = 0;       // 0 when unknown
    Rect rect;                  // global layout coordinates, logical pixels, top-left origin
    std::string workspace;      // name; empty when unknown; "__i3_scratch" for the scratchpad
    std::string output;         // output name, e.g. "HEADLESS-1"
    bool visible = false;       // on a visible workspace and not hidden behind a tab/stack
    bool focused = false;
    int focusRank = 0;          // 0 = most recently focused, per the compositor's focus order
};

class WindowPlaces {
public:
    virtual ~WindowPlaces() = default;
    // The compositor's view of its windows, read now (bounded wait) or from the last
    // read; empty where the compositor tells nothing of places.
    virtual std::vector<WindowPlace> places() = 0;
};

} // namespace platform::wayland
