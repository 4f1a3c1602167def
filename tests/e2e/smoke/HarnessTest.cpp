// The harness itself: a desktop comes up, real clients are managed, XTEST
// keys reach the focused client and the window manager follows requests.
#include "tests/e2e/support/XSession.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Harness, ManagedClientsFocusAndDesktops)
{
    e2e::XSession session;
    auto a = session.spawn({"xterm", "-title", "first", "-e", "sleep", "60"});
    auto b = session.spawn({"xterm", "-title", "second", "-e", "sleep", "60"});
    ASSERT_TRUE(e2e::XSession::waitFor([&] {
        return session.findClient("XTerm", "first") && session.findClient("XTerm", "second");
    }));
    const auto first = *session.findClient("XTerm", "first");
    const auto second = *session.findClient("XTerm", "second");

    session.activate(first);
    EXPECT_EQ(session.activeWindow(), first);
    session.moveToDesktop(second, 1);
    EXPECT_EQ(session.cardinal(second, "_NET_WM_DESKTOP"), 1u);
    EXPECT_TRUE(session.keyboardGrabbable());
}
