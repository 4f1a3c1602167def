// Super+Tab already bound in sway's configuration: Quorvex says sway holds
// it, leaves sway's binding alone, and one Return on its alert makes a free
// modifier the working gesture.
#include "tests/e2e/wayland/app/WaylandAppFixture.h"

using namespace std::chrono_literals;

namespace e2e::wayland {
namespace {

class TakenCombination : public WaylandApp {
protected:
    // The user's own Super+Tab: a visible effect of its own (a workspace switch).
    TakenCombination() : WaylandApp({.config = "bindsym Mod4+Tab workspace 7\n"}) {}

    std::string storedSettings() const
    {
        std::ifstream in(sway.home() + "/.config/Quorvex/Quorvex.conf");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(TakenCombination, SwayIsNamedAndTheAlertOffersAFreeModifier)
{
    openTerminals({"one", "two"});
    launch();
    ASSERT_TRUE(printed("[Quorvex] Event tap inactive \u2013 Super+Tab is taken by another program (sway)"))
        << quorvex.output();
    EXPECT_EQ(quorvex.output().find(activeLine), std::string::npos);
    ASSERT_TRUE(sway.waitForFocus("Quorvex")) << "no alert\n" << quorvex.output();

    // sway's own binding still works: Quorvex took nothing from it.
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    EXPECT_TRUE(SwaySession::waitFor([&] { return sway.focusedWorkspace() == "7"; }));
    ASSERT_TRUE(sway.command("workspace 1"));
    ASSERT_TRUE(sway.focus(sway.window("Quorvex")->id));

    ASSERT_TRUE(sway.keys({"-k", "Return"}));
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    EXPECT_TRUE(SwaySession::waitFor([&] { return !sway.window("Quorvex").has_value(); }));
    std::string stored;
    ASSERT_TRUE(SwaySession::waitFor([&] {
        stored = storedSettings();
        return stored.find("modifierKey=Option") != std::string::npos
            || stored.find("modifierKey=Control") != std::string::npos;
    })) << stored;
    const std::string modifier = stored.find("modifierKey=Option") != std::string::npos ? "alt" : "ctrl";

    ASSERT_TRUE(sway.focus(sway.window("two")->id));
    ASSERT_TRUE(sway.waitForFocus("two"));
    ASSERT_TRUE(sway.keys({"-M", modifier, "-k", "Tab", "-m", modifier}));
    EXPECT_TRUE(sway.waitForFocus("one")) << modifier << "\n" << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    expectKeysReachOnly("one");
}

} // namespace
} // namespace e2e::wayland
