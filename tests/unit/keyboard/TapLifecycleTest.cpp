/*
 * Follows the event tap from start to stop, through refused starts, system disabling and
 * destruction of the monitor. Each step is checked through the exact console lines, the values
 * published by isEnabled and the taps the simulated keyboard still holds. A failed start leaves
 * the monitor ready for another try, and a tap disabled by the system is repaired from the queue,
 * so that test must drain before it sees the repair.
 */
#include "tests/unit/keyboard/KeyboardFixture.h"

namespace {

constexpr std::uint64_t opt = 0x80000;
const char* const activeLine = "[Quorvex] Event tap active\n";
const char* const stoppedLine = "[Quorvex] Event tap stopped\n";
const char* const notTrustedLine = "[Quorvex] Accessibility not trusted \u2013 tap may fail\n";
const char* const failedLine =
    "[Quorvex] Failed to create event tap \u2013 accessibility permission missing or needs re-grant\n";
const char* const noXInputLine =
    "[Quorvex] Event tap inactive \u2013 the X server lacks XInput 2.1, which Quorvex needs to see keys\n";
const char* const reenabledLine = "[Quorvex] Re-enabled event tap after system disabled it\n";

class TapLifecycle : public KeyboardFixture {
protected:
    void SetUp() override
    {
        KeyboardFixture::SetUp();
        subscription = monitor->isEnabled.subscribe([this](const bool& v) { enabledValues.push_back(v); });
        // Subscribing replays the current value at once. Clearing it leaves only the changes made
        // by the test.
        enabledValues.clear();
    }

    // What `action` printed.
    template <typename F>
    std::string output(F action)
    {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }

    std::vector<bool> enabledValues;
    platform::Subscription subscription;
};

// A second start() must neither print, publish nor create a tap, so callers may repeat it without
// harm.
TEST_F(TapLifecycle, StartInstallsAnEnabledAttachedTapOnce)
{
    EXPECT_EQ(output([&] { monitor->start(); }), activeLine);
    EXPECT_TRUE(monitor->isEnabled.get());
    ASSERT_NE(keyboard.currentTap(), nullptr);
    EXPECT_TRUE(keyboard.currentTap()->deliverable());
    EXPECT_EQ(keyboard.trustPrompts, std::vector<bool>{true});

    EXPECT_EQ(output([&] { monitor->start(); }), "") << "a second start does nothing";
    EXPECT_EQ(keyboard.tapsCreated, 1);
    EXPECT_EQ(enabledValues, std::vector<bool>{true});
}

TEST_F(TapLifecycle, StopOfANeverStartedMonitorDoesNothing)
{
    send(event::flagsChanged, 58, opt); // no tap: never reaches the recognizer
    EXPECT_EQ(output([&] { monitor->stop(); }), "");
    EXPECT_TRUE(enabledValues.empty());
}

TEST_F(TapLifecycle, StartWithoutAccessPrintsBothLinesAndTheCauseAndCanBeRetried)
{
    keyboard.trusted = false;
    // The order is part of the check: the trust warning comes before the attempt, then the
    // failure, then its cause.
    EXPECT_EQ(output([&] { monitor->start(); }), std::string(notTrustedLine) + failedLine + noXInputLine);
    EXPECT_FALSE(monitor->isEnabled.get());
    // isEnabled was already false and must not be written again, since Published would pass even
    // an equal value on to subscribers.
    EXPECT_TRUE(enabledValues.empty());

    keyboard.trusted = true;
    EXPECT_EQ(output([&] { monitor->start(); }), activeLine);
    EXPECT_TRUE(monitor->isEnabled.get());
}

TEST_F(TapLifecycle, RefusedTapWhileTrustedPrintsTheFailureAndItsCause)
{
    // Here the access check passes and the tap itself is refused, so the line about missing trust
    // must not appear.
    keyboard.refuseTaps = true;
    EXPECT_EQ(output([&] { monitor->start(); }),
              std::string(failedLine) + "[Quorvex] Event tap inactive \u2013 Alt+Tab is taken by another program\n");
    EXPECT_FALSE(monitor->isEnabled.get());
}

TEST_F(TapLifecycle, StopDuringASessionResetsWithoutNotifying)
{
    monitor->start();
    send(event::keyDown, event::keyTab, opt);
    drain();
    EXPECT_EQ(output([&] { monitor->stop(); }), stoppedLine);
    EXPECT_FALSE(monitor->isEnabled.get());
    EXPECT_EQ(state(), RecognizerState::idle);
    EXPECT_EQ(keyboard.currentTap(), nullptr) << "the tap was released";
    // stop() resets silently: neither onEscape nor onModifierRelease is posted, so whoever calls
    // it must close what the session opened.
    EXPECT_TRUE(drain().empty());

    monitor->start();
    // The modifier was held across the restart. Its release arrives at an idle monitor and must
    // not be taken for the end of the old session.
    send(event::flagsChanged, 58, 0);
    EXPECT_TRUE(drain().empty()) << "the release after a restart belongs to no session";
    EXPECT_EQ(enabledValues, (std::vector<bool>{true, false, true}));
}

TEST_F(TapLifecycle, SystemDisablingDuringASessionIsRepairedNextTurn)
{
    monitor->start();
    send(event::keyDown, event::keyTab, opt);
    drain();
    keyboard.disableTaps(event::tapDisabledByTimeout);
    EXPECT_FALSE(keyboard.currentTap()->enabled);
    // The tap is off but isEnabled stays true, so subscribers see no flicker during the short gap
    // before the repair.
    EXPECT_TRUE(monitor->isEnabled.get()) << "a transient state, not a stop";

    EXPECT_EQ(output([&] { queue.drain(); }), reenabledLine);
    EXPECT_TRUE(keyboard.currentTap()->enabled);
    // The repair must keep the open session. If it reset the state, the release sent next would
    // post nothing and the session's user interface would never hear of it.
    EXPECT_EQ(state(), RecognizerState::active);
    send(event::flagsChanged, 58, 0);
    EXPECT_EQ(drain(), std::vector<std::string>{"onModifierRelease"});

    keyboard.disableTaps(event::tapDisabledByUserInput);
    EXPECT_EQ(output([&] { queue.drain(); }), reenabledLine) << "no limit on repairs";
}

// The repair is already queued when stop() runs, so when its turn comes it must notice that the
// tap is gone and neither revive it nor print.
TEST_F(TapLifecycle, DisabledThenStoppedBeforeTheTurnPrintsNoRepair)
{
    monitor->start();
    keyboard.disableTaps();
    monitor->stop();
    EXPECT_EQ(output([&] { queue.drain(); }), "");
}

TEST_F(TapLifecycle, StopThenStartMakesNewTapObjects)
{
    monitor->start();
    // The serial is copied because stop() releases the tap, after which the pointer may not be
    // used.
    const int first = keyboard.currentTap()->serial;
    monitor->stop();
    EXPECT_TRUE(keyboard.liveTaps.empty());
    monitor->start();
    ASSERT_NE(keyboard.currentTap(), nullptr);
    EXPECT_NE(keyboard.currentTap()->serial, first);
    EXPECT_EQ(keyboard.liveTaps.size(), 1u);
    EXPECT_TRUE(keyboard.currentTap()->deliverable());
}

// Unlike stop(), destruction prints no line, but it must release the tap all the same. The last
// check shows that Option+Tab reaches applications again.
TEST_F(TapLifecycle, DestroyingARunningMonitorLeavesNoLiveTapAndPrintsNothing)
{
    monitor->start();
    EXPECT_EQ(output([&] { monitor.reset(); }), "");
    EXPECT_TRUE(keyboard.liveTaps.empty());
    EXPECT_TRUE(keyboard.send(event::keyDown, event::keyTab, opt).has_value());
}

} // namespace
