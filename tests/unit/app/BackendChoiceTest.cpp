// Which desktop Quorvex runs on for each environment and each answer of the probes.
#include "Sources/QuorvexApp/BackendChoice.h"

#include <gtest/gtest.h>

#include <string>

using backend::Kind;

namespace {

// Checks the choice between Wayland, X11 and no desktop against a table of environments and
// scripted probe answers. Each row gives the inputs, the expected kind with its line of complaint,
// and which of the two probes may be asked at all. The test hands over two probes that note being
// called and return the row's answers, so these come from the table and not from a real display.
// The strings up here are message texts that several rows share or join.
const std::string works = "; it works on sway, Hyprland, labwc, river, wayfire and niri.";
const std::string noWindowList =
    "Quorvex cannot start: the Wayland compositor does not offer zwlr_foreign_toplevel_manager_v1 (the window list)";
const std::string noX = "Quorvex needs an X11 display: cannot open display :5 (no X server answers).";

struct Case {
    const char* name;
    backend::Environment environment;
    backend::WaylandAnswer wayland;
    // What the X probe finds: its complaint (none when empty) and whether it is Xwayland.
    struct {
        // A row with {} for this part describes an X server that opens and is not Xwayland.
        std::string problem;
        bool xwayland = false;
    } x11;
    Kind kind;
    // Empty when a backend was found, otherwise the whole message, compared word for word.
    std::string line;
    // Which probes the choice may ask.
    bool asksWayland;
    bool asksX11;
};

// The environment reads WAYLAND_DISPLAY, DISPLAY and the platform asked of Qt; the Wayland answer
// reads whether a compositor answers and whether it offers the window list. With wayland-0, :0 and
// {true, false}, the compositor lacks the list, the X probe is asked too and finds Xwayland, so
// the result is none and the line names both reasons.
const Case cases[] = {
    {"sway", {"wayland-1", "", ""}, {true, true}, {}, Kind::wayland, "", true, false},
    {"sway with Xwayland: the compositor wins", {"wayland-1", ":0", ""}, {true, true}, {"", true}, Kind::wayland, "",
     true, false},
    {"Qt asked for wayland-egl", {"wayland-1", "", "wayland-egl"}, {true, true}, {}, Kind::wayland, "", true, false},
    {"X11 as today", {"", ":0", ""}, {}, {}, Kind::x11, "", false, true},
    {"the user asked Qt for X11", {"wayland-1", ":1", "xcb"}, {true, true}, {}, Kind::x11, "", false, true},
    {"an X server started from a Wayland desktop that lacks the window list", {"wayland-0", ":5", ""},
     {true, false}, {}, Kind::x11, "", true, true},
    {"a stale WAYLAND_DISPLAY with a real X server", {"wayland-9", ":0", ""}, {false, false}, {}, Kind::x11, "",
     true, true},
    {"no display at all: the X11 words of today", {"", "", ""}, {}, {"Quorvex needs an X11 display: DISPLAY is not set."},
     Kind::none, "Quorvex needs an X11 display: DISPLAY is not set.", false, true},
    {"X11 that does not open", {"", ":5", ""}, {}, {noX}, Kind::none, noX, false, true},
    {"GNOME or weston without Xwayland", {"wayland-0", "", ""}, {true, false}, {}, Kind::none, noWindowList + works,
     true, false},
    {"GNOME with Xwayland", {"wayland-0", ":0", ""}, {true, false}, {"", true}, Kind::none,
     noWindowList + ", and through Xwayland (DISPLAY=:0) Quorvex would see only X programs' windows and keys" + works,
     true, true},
    {"a window list missing and X that does not open", {"wayland-0", ":5", ""}, {true, false}, {noX}, Kind::none,
     noWindowList + works, true, true},
    {"no compositor answers", {"wayland-7", "", ""}, {false, false}, {}, Kind::none,
     "Quorvex cannot start: no Wayland compositor answers at WAYLAND_DISPLAY=wayland-7" + works, true, false},
    {"Xwayland alone", {"", ":0", ""}, {}, {"", true}, Kind::none,
     "Quorvex cannot start: through Xwayland (DISPLAY=:0) Quorvex would see only X programs' windows and keys" + works,
     false, true},
};

} // namespace

TEST(BackendChoice, EachEnvironmentAndProbeAnswerGivesOneBackendOrOneLine)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool askedWayland = false;
        bool askedX11 = false;
        const backend::Probes probes{[&] {
                                         askedWayland = true;
                                         return c.wayland;
                                     },
                                     [&] {
                                         askedX11 = true;
                                         backend::X11Answer answer;
                                         // Set only when there is a complaint; otherwise the
                                         // answer keeps its default, which stands for an X server
                                         // that opened.
                                         if (!c.x11.problem.empty())
                                             answer.problem = c.x11.problem;
                                         answer.xwayland = c.x11.xwayland;
                                         return answer;
                                     }};
        const backend::Choice choice = backend::choose(c.environment, probes);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.line, c.line);
        EXPECT_EQ(choice.line.find('\n'), std::string::npos);
        // Equality also fails a probe that was asked without need, such as Wayland when Qt was
        // told to use xcb.
        EXPECT_EQ(askedWayland, c.asksWayland);
        EXPECT_EQ(askedX11, c.asksX11);
    }
}
