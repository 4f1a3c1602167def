// One name per X display, whichever way DISPLAY spells it, and one per Wayland compositor.
#pragma once

#include <string>
#include <string_view>

namespace instance {

// The display's number alone for a local server (":0", ":0.1", "unix:0" and
// "unix/host:0" are all "0": one server, one Quorvex), "host_N" for a remote
// one; the screen never counts. A name libxcb would not read is kept whole.
// Only characters safe in a file name are kept ('_' stands for the others).
std::string canonicalDisplay(std::string_view display);

// The name of a Wayland compositor's socket as WAYLAND_DISPLAY gives it
// ("wayland-1", or a path), kept apart from every X display's name.
std::string canonicalWaylandDisplay(std::string_view waylandDisplay);

} // namespace instance
