// The order of the checks and the words of each refusal.
#include "Sources/QuorvexApp/BackendChoice.h"

namespace backend {

namespace {

// Tries Wayland first and X11 second, and keeps the reason Wayland was turned down in
// waylandCause. That string steers the rest: while it is empty Wayland was never tried, so a
// refusal speaks of X11 alone; once filled, it leads the refusals that follow.
const std::string works = "it works on sway, Hyprland, labwc, river, wayfire and niri";

// Qt's plugin for Wayland is "wayland" or "wayland-egl"; a user who asked Qt
// for another one (xcb) asked for X11.
bool qtMayUseWayland(const std::string& platform)
{
    return platform.empty() || platform.starts_with("wayland");
}

} // namespace

Choice choose(const Environment& environment, const Probes& probes)
{
    std::string waylandCause;
    if (!environment.waylandDisplay.empty() && qtMayUseWayland(environment.qpaPlatform)) {
        const WaylandAnswer answer = probes.wayland();
        if (answer.reached && answer.windowList)
            return {Kind::wayland, {}};
        waylandCause = answer.reached
            ? "the Wayland compositor does not offer zwlr_foreign_toplevel_manager_v1 (the window list)"
            : "no Wayland compositor answers at WAYLAND_DISPLAY=" + environment.waylandDisplay;
    }
    // Without DISPLAY there is no X server to fall back on, so the Wayland cause is final. With
    // both variables empty the X11 probe still runs, and its problem becomes the line.
    if (environment.display.empty() && !waylandCause.empty())
        return {Kind::none, "Quorvex cannot start: " + waylandCause + "; " + works + "."};

    const X11Answer x11 = probes.x11();
    if (x11.problem) {
        // The X problem is dropped here: the user's session is a Wayland one, so its cause is the
        // useful one.
        if (!waylandCause.empty())
            return {Kind::none, "Quorvex cannot start: " + waylandCause + "; " + works + "."};
        return {Kind::none, *x11.problem};
    }
    if (x11.xwayland) {
        const std::string xwayland = "through Xwayland (DISPLAY=" + environment.display
            + ") Quorvex would see only X programs' windows and keys";
        if (!waylandCause.empty())
            return {Kind::none, "Quorvex cannot start: " + waylandCause + ", and " + xwayland + "; " + works + "."};
        return {Kind::none, "Quorvex cannot start: " + xwayland + "; " + works + "."};
    }
    return {Kind::x11, {}};
}

} // namespace backend
