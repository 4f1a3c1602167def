// The gesture under each window manager people use: it opens, the focus
// lands on the chosen window (on this workspace, minimized, or on another
// workspace whose last window takes the focus back), the focus stays put
// while the strip is shown, and the keyboard is free afterwards. Prints which
// of Super, Alt and Ctrl with Tab each window manager leaves free.
#include "tests/e2e/desktops/DesktopSession.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace e2e {
namespace {

class Matrix : public ::testing::TestWithParam<WindowManagerCase> {};

std::string word(const DesktopSession::Modifier& m)
{
    if (!m.tabFree)
        return "taken";
    return m.keyFree ? "free" : "free, the key alone taken";
}

// Where the focus is, for failure messages.
std::string where(DesktopSession& d, const std::vector<std::pair<const char*, xcb_window_t>>& windows)
{
    const xcb_window_t active = d.x().activeWindow();
    std::string out = "active " + std::to_string(active) + " (" + d.x().wmClass(active) + " \"" + d.x().wmName(active)
        + "\"), focus "
        + std::to_string(d.x().focusedWindow()) + ";";
    for (const auto& [name, window] : windows)
        out += std::string(" ") + name + " " + std::to_string(window);
    return out + "\n" + d.quorvex().output();
}

TEST_P(Matrix, GestureFocusAndKeyboard)
{
    const WindowManagerCase& wm = GetParam();
    DesktopSession d(wm);
    XSession& x = d.x();

    const auto free = d.freeModifiers();
    std::printf("[matrix] %s: Super+Tab %s, Alt+Tab %s, Ctrl+Tab %s\n", wm.name.c_str(), word(free.super).c_str(),
                word(free.alt).c_str(), word(free.ctrl).c_str());
    std::fflush(stdout);
    ASSERT_TRUE(free.super.usable() || free.alt.usable() || free.ctrl.usable());
    const bool super = free.super.usable();
    const bool ctrl = !super && free.ctrl.usable();
    const std::string modifier = super ? "Command" : ctrl ? "Control" : "Option";
    const std::string held = super ? "Super_L" : ctrl ? "Control_L" : "Alt_L";
    std::printf("[matrix] %s: gesture with %s\n", wm.name.c_str(), super ? "Super" : ctrl ? "Ctrl" : "Alt");
    // From launch on, Quorvex sees every activation below.
    ASSERT_TRUE(d.launch(modifier)) << d.quorvex().output();

    const xcb_window_t one = d.openTerminal("one");
    const xcb_window_t two = d.openTerminal("two");
    const xcb_window_t three = d.openTerminal("three");
    ASSERT_TRUE(one && two && three);
    // One use after the other, as a person makes them: Quorvex reads each
    // change of the active window when it comes, and three changes within a
    // millisecond could read as the last alone. marco has once in a while
    // left the focus elsewhere at the first request: it is made once more
    // before calling it a failure.
    for (xcb_window_t w : {one, two, three}) {
        x.activate(w);
        bool landed = d.focusLandsOn(w);
        if (!landed) {
            std::printf("[matrix] %s: the focus did not land on %u at the first request\n", wm.name.c_str(), w);
            x.activate(w);
            landed = d.focusLandsOn(w);
        }
        ASSERT_TRUE(landed) << where(d, {{"one", one}, {"two", two}, {"three", three}});
    }

    {
        SCOPED_TRACE("Tab goes to the window used before");
        d.keys({"+" + held, "Tab", "-" + held});
        EXPECT_TRUE(d.focusLandsOn(two)) << where(d, {{"one", one}, {"two", two}, {"three", three}});
        EXPECT_TRUE(x.keyboardGrabbable()) << "no grab may outlive the gesture";
    }
    {
        SCOPED_TRACE("the focus stays while the strip is shown; Escape changes nothing");
        d.keys({"+" + held, "Tab"});
        EXPECT_TRUE(XSession::waitFor([&] { return d.panel().has_value(); }, 15s)) << "the strip did not open";
        EXPECT_EQ(x.activeWindow(), two);
        EXPECT_TRUE(d.holdsFocus(two));
        d.keys({"Escape", "-" + held});
        EXPECT_TRUE(d.focusLandsOn(two));
        EXPECT_FALSE(d.panel().has_value());
        EXPECT_TRUE(x.keyboardGrabbable());
    }
    {
        // Used in the order three, two: one is the last.
        SCOPED_TRACE("Shift+Tab goes to the last");
        d.keys({"+" + held, "+Shift_L", "Tab", "-Shift_L", "-" + held});
        EXPECT_TRUE(d.focusLandsOn(one)) << where(d, {{"one", one}, {"two", two}, {"three", three}});
        EXPECT_TRUE(x.keyboardGrabbable());
    }
    if (wm.canMinimize) {
        // Minimized windows follow those on screen: three is the last.
        SCOPED_TRACE("a minimized window");
        x.minimize(three);
        d.keys({"+" + held, "+Shift_L", "Tab", "-Shift_L", "-" + held});
        EXPECT_TRUE(d.focusLandsOn(three)) << where(d, {{"one", one}, {"two", two}, {"three", three}});
        EXPECT_TRUE(x.keyboardGrabbable());
    }
    {
        // "stealer" was used last on the second workspace, and like a browser
        // asks for the focus again whenever that workspace is shown; the
        // window manager may refocus it too. Quorvex must still land on "target".
        SCOPED_TRACE("a window on another workspace");
        const xcb_window_t stealer
            = d.openTestWindow({"--title=stealer", "--refocus-when-shown", "--geometry=400x300+100+100"});
        const xcb_window_t target = d.openTerminal("target");
        ASSERT_TRUE(stealer && target);
        d.moveToDesktop(target, "target", 1);
        d.moveToDesktop(stealer, "stealer", 1);
        d.showDesktop(1);
        x.activate(target);
        x.activate(stealer);
        // A window manager that is still settling the new workspace (awesome)
        // may let one request pass: ask once more before calling it a failure.
        bool stealerFocused = d.focusLandsOn(stealer);
        if (!stealerFocused) {
            x.activate(stealer);
            stealerFocused = d.focusLandsOn(stealer);
        }
        ASSERT_TRUE(stealerFocused) << where(d, {{"target", target}, {"stealer", stealer}});
        d.showDesktop(0);
        x.activate(one);
        ASSERT_TRUE(d.focusLandsOn(one));
        // Other workspaces come last, the one used longest ago at the end.
        d.keys({"+" + held, "+Shift_L", "Tab", "-Shift_L", "-" + held});
        EXPECT_TRUE(d.focusLandsOn(target)) << where(d, {{"target", target}, {"stealer", stealer}});
        EXPECT_EQ(x.cardinal(x.root(), "_NET_CURRENT_DESKTOP"), std::optional<std::uint32_t>(1));
        EXPECT_TRUE(x.keyboardGrabbable());
    }
    EXPECT_TRUE(d.quorvex().running()) << d.quorvex().output();
}

// fluxbox set to focus a window clicked in without raising it, as its pager,
// sloppy focus and many configurations do: the window on top of the stack is
// not the one in use, and the window used before is not the second from the
// top. Tab goes to the window used before all the same.
TEST(FocusWithoutRaising, TabGoesToTheWindowUsedBefore)
{
    WindowManagerCase fluxbox;
    for (const WindowManagerCase& wm : windowManagerCases())
        if (wm.command == "fluxbox")
            fluxbox = wm;
    fluxbox.extraSettings = "session.screen0.clickRaises: false\n";
    DesktopSession d(fluxbox);
    XSession& x = d.x();
    ASSERT_TRUE(d.launch("Control")) << d.quorvex().output();

    // Overlapping, each lower right of the one before: "low" keeps a corner in view.
    const xcb_window_t low = d.openTerminal("low", "60x15+0+0");
    const xcb_window_t middle = d.openTerminal("middle", "60x15+150+150");
    const xcb_window_t top = d.openTerminal("top", "60x15+300+300");
    ASSERT_TRUE(low && middle && top);
    for (xcb_window_t w : {low, middle, top}) {
        x.activate(w);
        ASSERT_TRUE(d.focusLandsOn(w));
    }

    // A click in the uncovered corner of "low" focuses it where it lies.
    x.click(40, 80);
    ASSERT_TRUE(d.focusLandsOn(low)) << where(d, {{"low", low}, {"middle", middle}, {"top", top}});
    const auto stacking = x.clientListStacking();
    ASSERT_FALSE(stacking.empty());
    ASSERT_EQ(stacking.back(), top) << "the click raised the window; the case needs it left below";

    d.keys({"+Control_L", "Tab", "-Control_L"});
    EXPECT_TRUE(d.focusLandsOn(top)) << where(d, {{"low", low}, {"middle", middle}, {"top", top}});
    EXPECT_TRUE(x.keyboardGrabbable());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Matrix, ::testing::ValuesIn(windowManagerCases()),
                         [](const auto& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
} // namespace e2e
