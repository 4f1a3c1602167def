// The gesture on sway with nothing configured: the window it focuses, keys
// that never reach an application while the strip is up and reach it at once
// after, windows on another workspace and in the scratchpad, sway's Super+Tab
// given back when Quorvex stops.
#include "tests/e2e/wayland/app/WaylandAppFixture.h"

#include <csignal>
#include <ostream>

using namespace std::chrono_literals;

namespace e2e::wayland {
namespace {

struct Gesture {
    const char* name;
    // Pressed at once; then, once the strip is on screen, the rest.
    std::vector<std::string> before;
    std::vector<std::string> after;
    // The window focused after it, by title; the strip's order is four,
    // three, two, one. "four" for a gesture that changes nothing.
    const char* focused;
};

// ctest names each case by this, not by its bytes.
void PrintTo(const Gesture& gesture, std::ostream* out)
{
    *out << gesture.name;
}

class Gestures : public WaylandApp, public ::testing::WithParamInterface<Gesture> {};

TEST_P(Gestures, FocusFollowsAndNoKeyLeaks)
{
    openTerminals({"one", "two", "three", "four"});
    launchAndWaitUntilActive();
    {
        KeyHold held = sway.hold(GetParam().before, GetParam().after);
        ASSERT_TRUE(waitForStrip()) << quorvex.output();
        ASSERT_TRUE(held.release());
    }
    ASSERT_TRUE(sway.waitForFocus(GetParam().focused)) << "focused: " << sway.focused().value_or(SwayWindow{}).title
                                                       << "\n" << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    EXPECT_EQ(sway.focusedWorkspace(), "1");
    expectKeysReachOnly(GetParam().focused);
    EXPECT_TRUE(quorvex.running()) << quorvex.output();
}

INSTANTIATE_TEST_SUITE_P(
    FourTerminals, Gestures,
    ::testing::Values(
        Gesture{"ReleaseFocusesTheSecond", {"-M", "logo", "-k", "Tab"}, {"-m", "logo"}, "three"},
        Gesture{"TwoTabsFocusTheThird", {"-M", "logo", "-k", "Tab"}, {"-k", "Tab", "-m", "logo"}, "two"},
        Gesture{"ShiftTabFirstFocusesTheLast", {"-M", "logo", "-M", "shift", "-k", "Tab"}, {"-m", "shift", "-m", "logo"},
                "one"},
        Gesture{"ShiftTabComesBack",
                {"-M", "logo", "-k", "Tab"},
                {"-k", "Tab", "-k", "Tab", "-M", "shift", "-k", "Tab", "-m", "shift", "-m", "logo"},
                "two"},
        // Letters and Escape in the strip go nowhere else.
        Gesture{"EscapeChangesNothing", {"-M", "logo", "-k", "Tab"}, {"-k", "Tab", "x", "-k", "Escape", "-m", "logo"},
                "four"},
        Gesture{"LettersInTheStripAreNotTyped", {"-M", "logo", "-k", "Tab"}, {"x", "y", "-k", "space", "-m", "logo"},
                "three"}),
    [](const auto& info) { return std::string(info.param.name); });

// Super released before the strip could take the keyboard: the gesture
// still ends on the second window, and no key is left with anybody.
TEST_F(WaylandApp, FlickFocusesTheSecond)
{
    openTerminals({"one", "two", "three", "four"});
    launchAndWaitUntilActive();
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    ASSERT_TRUE(sway.waitForFocus("three")) << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    expectKeysReachOnly("three");
}

// Other monitors left out, the focus on the second: the strip holds that
// monitor's windows, not the first one's.
TEST_F(WaylandApp, WithoutOtherMonitorsTheFocusedOnesWindowsAreListed)
{
    openTerminals({"left"});
    ASSERT_TRUE(sway.command("create_output"));
    ASSERT_TRUE(sway.command("output HEADLESS-2 resolution 1920x1080 position 1920 0"));
    ASSERT_TRUE(sway.command("focus output HEADLESS-2"));
    openTerminals({"a", "b"});
    ASSERT_EQ(sway.window("b")->output, "HEADLESS-2");
    sway.writeFile("home/.config/Quorvex/Quorvex.conf", "[General]\nincludeOtherScreens=false\n");
    launchAndWaitUntilActive();

    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    ASSERT_TRUE(sway.waitForFocus("a")) << "focused: " << sway.focused().value_or(SwayWindow{}).title << "\n"
                                        << quorvex.output();
}

// Two flicks in a row go back to where they started: the first one's
// activation became the order of use.
TEST_F(WaylandApp, TwoFlicksComeBack)
{
    openTerminals({"one", "two", "three", "four"});
    launchAndWaitUntilActive();
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    ASSERT_TRUE(sway.waitForFocus("three")) << quorvex.output();
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    ASSERT_TRUE(sway.waitForFocus("four")) << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    expectKeysReachOnly("four");
}

struct HiddenPlace {
    const char* name;
    std::string command; // moves the window titled "hidden" away
    std::string workspaceAfter; // where the gesture brings it
};

void PrintTo(const HiddenPlace& place, std::ostream* out)
{
    *out << place.name;
}

class HiddenWindows : public WaylandApp, public ::testing::WithParamInterface<HiddenPlace> {};

TEST_P(HiddenWindows, TheGestureBringsItBack)
{
    openTerminals({"hidden", "here"});
    ASSERT_TRUE(sway.command("[title=\"^hidden$\"] " + GetParam().command));
    ASSERT_TRUE(sway.waitForFocus("here"));
    ASSERT_FALSE(sway.window("hidden")->visible);
    ASSERT_TRUE(waitUntilSettled());
    launchAndWaitUntilActive();
    {
        KeyHold held = sway.hold({"-M", "logo", "-k", "Tab"}, {"-m", "logo"});
        ASSERT_TRUE(waitForStrip()) << quorvex.output();
        ASSERT_TRUE(held.release());
    }
    ASSERT_TRUE(sway.waitForFocus("hidden")) << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    const auto hidden = sway.window("hidden");
    EXPECT_TRUE(hidden->visible);
    EXPECT_EQ(hidden->workspace, GetParam().workspaceAfter);
    EXPECT_EQ(sway.focusedWorkspace(), GetParam().workspaceAfter);
    expectKeysReachOnly("hidden");
}

INSTANTIATE_TEST_SUITE_P(
    Sway, HiddenWindows,
    ::testing::Values(HiddenPlace{"OnAnotherWorkspace", "move container to workspace 2", "2"},
                      // Shown from the scratchpad on the workspace in sight.
                      HiddenPlace{"InTheScratchpad", "move scratchpad", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Trigger {
    const char* name;
    std::vector<std::string> commands; // each run as `quorvex <command>` while Super is held
    const char* focused;
};

void PrintTo(const Trigger& trigger, std::ostream* out)
{
    *out << trigger.name;
}

class Triggers : public WaylandApp, public ::testing::WithParamInterface<Trigger> {};

// What another compositor's binding does: Super held, `quorvex --next` or
// `--previous` run; the strip opens and moves as with Tab, and Super's
// release chooses.
TEST_P(Triggers, CommandsMoveTheStripAndTheReleaseChooses)
{
    openTerminals({"one", "two", "three", "four"});
    launchAndWaitUntilActive();
    {
        KeyHold held = sway.hold({"-M", "logo"}, {"-m", "logo"});
        for (std::size_t i = 0; i < GetParam().commands.size(); ++i) {
            const auto [status, out] = sway.run({binary, GetParam().commands[i]});
            ASSERT_EQ(status, 0) << out;
            if (i == 0) {
                ASSERT_TRUE(waitForStrip()) << quorvex.output();
            }
        }
        ASSERT_TRUE(held.release());
    }
    ASSERT_TRUE(sway.waitForFocus(GetParam().focused)) << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    expectKeysReachOnly(GetParam().focused);
}

INSTANTIATE_TEST_SUITE_P(
    FourTerminals, Triggers,
    ::testing::Values(Trigger{"NextFocusesTheSecond", {"--next"}, "three"},
                      Trigger{"NextTwiceFocusesTheThird", {"--next", "--next"}, "two"},
                      Trigger{"PreviousFocusesTheLast", {"--previous"}, "one"}),
    [](const auto& info) { return std::string(info.param.name); });

// Quorvex's bindings last as long as it runs: after SIGTERM, Super+Tab is an
// ordinary key again and reaches the focused application.
TEST_F(WaylandApp, StoppingGivesSuperTabBack)
{
    openTerminals({"one", "two"});
    launchAndWaitUntilActive();
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    ASSERT_TRUE(sway.waitForFocus("one")) << quorvex.output();
    EXPECT_EQ(typed("one"), "");

    quorvex.kill(SIGTERM);
    const auto status = quorvex.wait(30s);
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end Quorvex";
    EXPECT_EQ(*status, 0) << quorvex.output();
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    // foot writes Super+Tab as an escape sequence of its own: what matters is that it got it.
    EXPECT_TRUE(SwaySession::waitFor([&] { return !typed("one").empty(); }));
    EXPECT_TRUE(sway.focused()->title == "one");
}

} // namespace
} // namespace e2e::wayland
