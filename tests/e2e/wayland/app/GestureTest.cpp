// The gesture on sway with nothing configured: the window it focuses, keys
// that never reach an application while the strip is up and reach it at once
// after, windows on another workspace and in the scratchpad, sway's Super+Tab
// given back however Quorvex ends.
#include "tests/e2e/wayland/app/WaylandAppFixture.h"

#include <csignal>
#include <ostream>
#include <thread>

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

// Quick hands: fifty gestures 0.3 s apart, each ended by a release, a second
// Tab or Escape, typed at a person's pace. Each must get its strip and the
// keyboard, no key of any may reach a terminal, and Quorvex must outlive
// them all (newer compositors end a client for a protocol error).
TEST_F(WaylandApp, GesturesBackToBackLoseNoKey)
{
    openTerminals({"one", "two", "three", "four", "five", "six"});
    launchAndWaitUntilActive();
    const std::vector<std::vector<std::string>> endings{
        {"-m", "logo"}, {"-k", "Tab", "-s", "80", "-m", "logo"}, {"-k", "Escape", "-s", "80", "-m", "logo"}};
    for (int i = 0; i < 50; ++i) {
        std::vector<std::string> keys{"-M", "logo", "-s", "40", "-k", "Tab", "-s", "120"};
        const auto& ending = endings[i % endings.size()];
        keys.insert(keys.end(), ending.begin(), ending.end());
        ASSERT_TRUE(sway.keys(keys));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(quorvex.running()) << "ended after gesture " << i + 1 << ":\n" << quorvex.output();
    }
    ASSERT_TRUE(waitUntilStripGone());
    for (const auto& [title, file] : keysFiles)
        EXPECT_EQ(typed(title), "") << title << " got a key of a gesture";
    for (const char* lost : {"did not place the switcher panel", "never got the keyboard", "protocol error"})
        EXPECT_EQ(quorvex.output().find(lost), std::string::npos) << quorvex.output();
    EXPECT_TRUE(quorvex.running()) << quorvex.output();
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

// Quorvex's bindings last as long as it runs, however it ends: after a
// clean SIGTERM, a crash or SIGKILL (which no clean-up of its own can
// answer), Super+Tab is an ordinary key again and reaches the focused
// application.
struct Ending {
    const char* name;
    int signal;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class Endings : public WaylandApp, public ::testing::WithParamInterface<Ending> {};

TEST_P(Endings, SuperTabIsGivenBack)
{
    openTerminals({"one", "two"});
    launchAndWaitUntilActive();
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    ASSERT_TRUE(sway.waitForFocus("one")) << quorvex.output();
    EXPECT_EQ(typed("one"), "");

    quorvex.kill(GetParam().signal);
    const auto status = quorvex.wait(30s);
    ASSERT_TRUE(status.has_value()) << "Quorvex did not end";
    if (GetParam().signal == SIGTERM) {
        EXPECT_EQ(*status, 0) << quorvex.output();
    }
    // foot writes Super+Tab as an escape sequence of its own: what matters
    // is that it got it. Asked again until then: the keeper of a killed
    // Quorvex takes a moment.
    EXPECT_TRUE(SwaySession::waitFor([&] {
        if (!typed("one").empty())
            return true;
        sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"});
        return SwaySession::waitFor([&] { return !typed("one").empty(); }, 500ms);
    }));
    EXPECT_TRUE(sway.focused()->title == "one");

    // A new Quorvex takes over at once: what the last one left (a lock, a
    // socket, bindings) is replaced without a word, and nothing of the old
    // one undoes the new one's bindings.
    const std::string typedBefore = typed("one");
    launchAndWaitUntilActive();
    ASSERT_TRUE(sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"}));
    ASSERT_TRUE(sway.waitForFocus("two")) << quorvex.output();
    EXPECT_EQ(typed("one"), typedBefore);
    EXPECT_EQ(typed("two"), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, Endings,
                         ::testing::Values(Ending{"Terminated", SIGTERM}, Ending{"Killed", SIGKILL},
                                           Ending{"Aborted", SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e::wayland
