// The user's own sway bindings that run `quorvex --next` and `--previous`:
// Quorvex takes them for its trigger (no alert, nothing of theirs replaced),
// and Super+Tab through them switches.
#include "tests/e2e/wayland/app/WaylandAppFixture.h"

namespace e2e::wayland {
namespace {

class UserBinding : public WaylandApp {
protected:
    // The shell sway runs exec's words with expands the path to where the
    // test installs Quorvex.
    UserBinding()
        : WaylandApp({.config = "bindsym Mod4+Tab exec $XDG_RUNTIME_DIR/bin/quorvex --next\n"
                                "bindsym Mod4+Shift+Tab exec $XDG_RUNTIME_DIR/bin/quorvex --previous\n"})
    {
    }
};

TEST_F(UserBinding, IsTheTriggerAndSwitches)
{
    openTerminals({"one", "two", "three"});
    launchAndWaitUntilActive();
    EXPECT_EQ(quorvex.output().find("taken"), std::string::npos) << quorvex.output();
    {
        KeyHold held = sway.hold({"-M", "logo", "-k", "Tab"}, {"-m", "logo"});
        ASSERT_TRUE(waitForStrip()) << quorvex.output();
        ASSERT_TRUE(held.release());
    }
    ASSERT_TRUE(sway.waitForFocus("two")) << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());

    {
        KeyHold held = sway.hold({"-M", "logo", "-M", "shift", "-k", "Tab"}, {"-m", "shift", "-m", "logo"});
        ASSERT_TRUE(waitForStrip()) << quorvex.output();
        ASSERT_TRUE(held.release());
    }
    ASSERT_TRUE(sway.waitForFocus("one")) << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    expectKeysReachOnly("one");
}

} // namespace
} // namespace e2e::wayland
