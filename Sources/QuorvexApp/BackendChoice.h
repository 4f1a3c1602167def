// Which desktop Quorvex runs on, decided from the environment and two probes before Qt opens anything.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace backend {

enum class Kind { wayland, x11, none };

struct Environment {
    std::string waylandDisplay; // $WAYLAND_DISPLAY
    std::string display;        // $DISPLAY
    std::string qpaPlatform;    // $QT_QPA_PLATFORM, the user's choice of Qt's plugin
};

struct WaylandAnswer {
    bool reached = false;
    bool windowList = false; // zwlr_foreign_toplevel_manager_v1 is offered
};

struct X11Answer {
    std::optional<std::string> problem; // as platform::x11::displayProblem() words it
    bool xwayland = false;
};

// Each probe runs only when the choice needs its answer.
struct Probes {
    std::function<WaylandAnswer()> wayland;
    std::function<X11Answer()> x11;
};

struct Choice {
    Kind kind = Kind::none;
    // For none: the one line that says why, for the user.
    std::string line;
};

// A Wayland session whose compositor offers the window list runs on Wayland;
// else an X server that is not Xwayland runs on X11; else one line names the
// cause and the compositors that work.
Choice choose(const Environment& environment, const Probes& probes);

} // namespace backend
