// The latest WindowTable, made again when the compositor's places are read
// or its toplevels change.
#pragma once

#include "platform/wayland/services/WindowTable.h"

#include <cstdint>
#include <vector>

namespace platform::wayland {

class WaylandConnection;
class WindowPlaces;

class WindowSnapshots {
public:
    WindowSnapshots(WaylandConnection& conn, WindowPlaces& places);

    // Reads the compositor's places now (the WindowPlaces bound applies).
    const WindowTable& refresh();
    // From the places read last; made again if a toplevel changed since.
    const WindowTable& latest();

private:
    WaylandConnection& conn_;
    WindowPlaces& places_;
    std::vector<WindowPlace> lastPlaces_;
    WindowTable table_;
    std::uint64_t generation_ = 0;
    bool built_ = false;
};

} // namespace platform::wayland
