// Why the tap is not running: published, logged once, and mended without a
// restart when a free modifier is chosen.
#include "tests/unit/keyboard/KeyboardFixture.h"

#include "Sources/KeyboardMonitor/TapFailureText.h"

namespace {

using Cause = platform::TapFailure::Cause;
constexpr std::uint64_t opt = 0x80000;
constexpr std::uint64_t cmd = 0x100000;
constexpr std::uint64_t ctl = 0x40000;
// This line appears when start() cannot create a tap. A running tap that turns inactive prints
// only the line with the reason.
const std::string failedLine =
    "[Quorvex] Failed to create event tap \u2013 accessibility permission missing or needs re-grant\n";
const std::string inactive = "[Quorvex] Event tap inactive \u2013 ";

class TapFailures : public KeyboardFixture {
protected:
    // Returns what the action wrote to standard output. Only the code inside the action is
    // captured, so setup that might print belongs outside it.
    template <typename F>
    std::string output(F action)
    {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(TapFailures, EachCauseAtStartIsPublishedAndLoggedWithItsReason)
{
    struct Case {
        platform::TapFailure failure;
        ModifierKey modifier;
        std::string sentence;
    };
    // The sentence depends on the modifier as well as the cause, and uses the name shown to users:
    // option gives "Alt+Tab", command gives "Super+Tab".
    const Case cases[] = {
        {{Cause::combinationTaken, "Openbox"}, ModifierKey::option, "Alt+Tab is taken by another program (Openbox)"},
        {{Cause::combinationTaken, ""}, ModifierKey::control, "Ctrl+Tab is taken by another program"},
        // A hotkey daemon running beside the window manager is named first.
        {{Cause::combinationTaken, "bspwm", {"sxhkd"}}, ModifierKey::command,
         "Super+Tab is taken by another program (sxhkd or bspwm)"},
        {{Cause::modifierTaken, "IceWM"}, ModifierKey::command,
         "the Super key is held by another program (IceWM), so Super+Tab never reaches Quorvex"},
        {{Cause::noXInput2, ""}, ModifierKey::option, "the X server lacks XInput 2.1, which Quorvex needs to see keys"},
        {{Cause::waylandSession, ""}, ModifierKey::option,
         "this is a Wayland session, where Quorvex cannot see other programs' keys"},
        {{Cause::noDisplay, ""}, ModifierKey::option, "no X display could be opened"},
        {{Cause::compositorSilent, "sway"}, ModifierKey::command,
         "sway does not answer on its IPC socket, where Quorvex binds Super+Tab"},
        {{Cause::compositorUnreachable, "sway"}, ModifierKey::command,
         "sway's IPC socket refuses the connection or is not there, so Quorvex cannot bind Super+Tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // A fresh monitor for each case, so no failure or started state carries over. The
        // fixture's own monitor is not started in this test.
        KeyboardMonitor m(queue, keyboard);
        m.setActiveModifier(c.modifier);
        // Has to be set before start(), which is when the tap is created and the cause is
        // reported.
        keyboard.createFailure = c.failure;
        std::vector<platform::TapFailure> published;
        auto sub = m.tapFailure.subscribe([&](const platform::TapFailure& f) { published.push_back(f); });
        EXPECT_EQ(output([&] { m.start(); }), failedLine + inactive + c.sentence + "\n");
        EXPECT_FALSE(m.isEnabled.get());
        EXPECT_EQ(m.tapFailure.get(), c.failure);
        // The first entry is the replay on subscribing, when nothing had failed yet. A single
        // further entry shows that the failure is published once.
        EXPECT_EQ(published, (std::vector<platform::TapFailure>{{}, c.failure}));
        EXPECT_EQ(tapfailure::describe(c.failure, c.modifier), c.sentence);
    }
    EXPECT_EQ(tapfailure::describe({}, ModifierKey::option), "");
}

TEST_F(TapFailures, ChoosingATakenModifierStopsTheTapTruthfullyAndAFreeOneRestoresIt)
{
    // The table is keyed by flag mask. Only Command is marked as taken, so the monitor starts
    // normally on Option and runs into the conflict when the modifier changes.
    keyboard.taken[cmd] = {Cause::combinationTaken, "xfwm4"};
    monitor->start();
    std::vector<bool> enabled;
    auto sub = monitor->isEnabled.subscribe([&](const bool& v) { enabled.push_back(v); });
    EXPECT_EQ(output([&] { monitor->setActiveModifier(ModifierKey::command); }),
              inactive + "Super+Tab is taken by another program (xfwm4)\n");
    EXPECT_FALSE(monitor->isEnabled.get());
    EXPECT_EQ(monitor->tapFailure.get().cause, Cause::combinationTaken);
    // The monitor is still set to Command, yet the Tab must reach applications, since a tap that
    // is not running may not swallow keys.
    EXPECT_TRUE(send(event::keyDown, event::keyTab, cmd)) << "a quiet tap takes nothing";
    EXPECT_TRUE(drain().empty());

    EXPECT_EQ(output([&] { monitor->setActiveModifier(ModifierKey::control); }), "[Quorvex] Event tap active\n");
    EXPECT_TRUE(monitor->isEnabled.get());
    EXPECT_FALSE(monitor->tapFailure.get());
    // The replayed value on subscribing, then the failed change to Command, then the recovery on
    // Control.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
    // The tap made by start() stays in place while inactive and takes up the new trigger, so
    // choosing a free modifier is enough.
    EXPECT_EQ(keyboard.tapsCreated, 1) << "no restart needed";
    EXPECT_FALSE(send(event::keyDown, event::keyTab, ctl));
    EXPECT_EQ(drain(), std::vector<std::string>{"onModifierTab"});
}

// A failure differs from stop() here: stop() ends a session without notifying, while a failing tap
// posts onEscape so that whatever the session put on screen can close.
TEST_F(TapFailures, ATapThatFailsDuringASessionEndsItAndStartRetriesFromScratch)
{
    monitor->start();
    send(event::flagsChanged, 58, opt);
    send(event::keyDown, event::keyTab, opt);
    // Drops the onModifierTab from opening the session, leaving the check below to see only what
    // the failure posts.
    drain();
    keyboard.currentTap()->fail({Cause::combinationTaken, "Openbox"});
    EXPECT_EQ(drain(), std::vector<std::string>{"onEscape"}) << "whoever shows the session must let go";
    EXPECT_EQ(state(), RecognizerState::idle);
    EXPECT_FALSE(monitor->isEnabled.get());

    // Start makes a new tap rather than reusing the quiet one.
    EXPECT_EQ(output([&] { monitor->start(); }), "[Quorvex] Event tap active\n");
    // After a failure start() is not a no-op, as it is on a running monitor. Two taps created with
    // one alive means the failed one was released.
    EXPECT_EQ(keyboard.tapsCreated, 2);
    EXPECT_EQ(keyboard.liveTaps.size(), 1u);
    EXPECT_FALSE(monitor->tapFailure.get());

    // Stop after a failure lets go of the quiet tap without a line.
    keyboard.currentTap()->fail({Cause::combinationTaken, ""});
    // No "stopped" line is expected, because the tap was already inactive. stop() still releases
    // it and clears the published failure.
    EXPECT_EQ(output([&] { monitor->stop(); }), "");
    EXPECT_TRUE(keyboard.liveTaps.empty());
    EXPECT_FALSE(monitor->tapFailure.get());
}

TEST_F(TapFailures, ProbeAsksTheKeyboardExceptForTheRunningTrigger)
{
    keyboard.taken[cmd] = {Cause::modifierTaken, "IceWM"};
    monitor->start();
    EXPECT_FALSE(monitor->probe(ModifierKey::option)) << "our own grabs do not count";
    // The count shows that the answer for the running trigger came from the monitor itself. Asking
    // the keyboard could report the monitor's own grab as a conflict.
    EXPECT_EQ(keyboard.probes, 0);
    EXPECT_EQ(monitor->probe(ModifierKey::command), (platform::TapFailure{Cause::modifierTaken, "IceWM"}));
    EXPECT_FALSE(monitor->probe(ModifierKey::control));
    // After this, Option is no longer the running trigger, so the exception for it ends.
    monitor->stop();
    EXPECT_FALSE(monitor->probe(ModifierKey::option)) << "free once stopped";
}

} // namespace
