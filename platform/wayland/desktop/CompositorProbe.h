// What the Wayland compositor Quorvex is pointed at offers, asked before Qt connects.
#pragma once

#include <set>
#include <string>

namespace platform::wayland {

struct CompositorOffer {
    // Whether $WAYLAND_DISPLAY's compositor answered at all.
    bool reached = false;
    // The interfaces of its globals, e.g. "zwlr_foreign_toplevel_manager_v1".
    std::set<std::string> globals;

    bool offers(const std::string& interface) const { return globals.count(interface) > 0; }
};

// Connects to the compositor of $WAYLAND_DISPLAY, lists its globals (waiting
// a bounded time for the answer) and disconnects.
CompositorOffer probeCompositor();

// The interfaces the backend binds.
inline constexpr const char* windowListInterface = "zwlr_foreign_toplevel_manager_v1";
inline constexpr const char* captureInterface = "zwlr_screencopy_manager_v1";
inline constexpr const char* overlayInterface = "zwlr_layer_shell_v1";

} // namespace platform::wayland
