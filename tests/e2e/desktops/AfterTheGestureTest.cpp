// What the user does right after a gesture stands: a click on another window,
// or another program's activation, a moment after the release is not undone
// by Quorvex following up on its own request.
#include "tests/e2e/desktops/DesktopSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace e2e {
namespace {

TEST(AfterTheGesture, TheUsersNextMoveStands)
{
    struct Case {
        const char* name;
        // Moves the focus, given the desktop and the three windows (used
        // before, chosen, untouched).
        std::function<xcb_window_t(DesktopSession&, xcb_window_t, xcb_window_t, xcb_window_t)> move;
    };
    const auto centre = [](DesktopSession& d, xcb_window_t w) {
        const auto r = d.x().rootRect(w);
        d.x().click(r->x + r->width / 2, r->y + r->height / 2);
    };
    const Case cases[] = {
        {"a click on a third window",
         [&](DesktopSession& d, xcb_window_t, xcb_window_t, xcb_window_t third) {
             centre(d, third);
             return third;
         }},
        {"a click back on the window used before",
         [&](DesktopSession& d, xcb_window_t before, xcb_window_t, xcb_window_t) {
             centre(d, before);
             return before;
         }},
        {"another program activates a third window",
         [](DesktopSession& d, xcb_window_t, xcb_window_t, xcb_window_t third) {
             d.x().activate(third);
             return third;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopSession d(windowManagerCases().front());
        XSession& x = d.x();
        ASSERT_TRUE(d.launch("Command")) << d.quorvex().output();
        // Side by side, none covering another, so that a click lands where it is aimed.
        const xcb_window_t third = d.openTerminal("third", "40x10+20+20");
        const xcb_window_t chosen = d.openTerminal("chosen", "40x10+420+20");
        const xcb_window_t before = d.openTerminal("before", "40x10+820+20");
        ASSERT_TRUE(third && chosen && before);
        for (xcb_window_t w : {third, chosen, before}) {
            x.activate(w);
            ASSERT_TRUE(d.focusLandsOn(w));
        }

        // Tab goes to "chosen"; the key helper leaves about 80 ms after the release.
        d.keys({"+Super_L", "Tab", "-Super_L"});
        ASSERT_TRUE(XSession::waitFor([&] { return x.activeWindow() == chosen; }, 3s)) << d.quorvex().output();
        const xcb_window_t wanted = c.move(d, before, chosen, third);
        // Lands, and is still there after Quorvex's follow-ups would have come.
        EXPECT_TRUE(d.focusLandsOn(wanted)) << "active " << x.activeWindow() << ", wanted " << wanted << "\n"
                                            << d.quorvex().output();
        EXPECT_TRUE(d.quorvex().running());
    }
}

} // namespace
} // namespace e2e
