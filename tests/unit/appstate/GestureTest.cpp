// A whole gesture from simulated key events through the recognizer, the main
// queue and the catalogue to the raised window, in the order things happen.
#include "tests/unit/appstate/SwitcherRig.h"

#include <gtest/gtest.h>

namespace event = platform::event;
using Events = std::vector<std::string>;

namespace {
// Feeds simulated key events to an AppState built by SwitcherRig and checks what the rig recorded.
// A key event is judged at once, consumed or passed on, while the session it opens becomes visible
// when the main queue is drained. Tests therefore choose where to drain: between keys to look at
// intermediate states, or once at the end to run a whole gesture in one go. takeEvents() hands
// over the recorded effects, so calling it before a step limits the next check to that step.
// Standard output is captured around the gestures because the code under test prints as it runs.
constexpr std::uint64_t superFlag = 0x100000;
constexpr std::uint64_t controlFlag = 0x40000;
// Passed to flagsChanged with the matching mask for a press, and with 0 for the release.
constexpr std::int64_t superLeft = 55;
constexpr std::int64_t controlLeft = 59;
} // namespace

TEST(GestureTest, HoldTabTabShiftTabReleaseRaisesTheHighlightedWindow)
{
    SwitcherRig rig;
    rig.addWindows(4);
    AppState& app = rig.makeAppState();
    app.startMonitoring();
    auto& keys = rig.sim.keyboard;
    auto& queue = rig.sim.mainQueue;
    testing::internal::CaptureStdout();

    keys.flagsChanged(superLeft, superFlag);
    keys.keyDown(event::keyTab, superFlag);
    EXPECT_FALSE(app.isSwitcherVisible.get()) << "the session opens in a later main-queue turn";
    queue.drain();
    EXPECT_TRUE(app.isSwitcherVisible.get());
    EXPECT_EQ(app.windowManager().selectedIndex.get(), 1);

    // The selection starts at 1, two Tabs take it to 3, and Shift+Tab brings it back to 2. Index 2
    // is the third window, w103, owned by process 13 in the list below.
    keys.keyDown(event::keyTab, superFlag);
    keys.keyDown(event::keyTab, superFlag);
    keys.keyDown(event::keyTab, superFlag | event::flagShift);
    queue.drain();
    EXPECT_EQ(app.windowManager().selectedIndex.get(), 2);

    // Drops the events of the opening, so the list below holds what the release alone caused.
    rig.takeEvents();
    keys.flagsChanged(superLeft, 0);
    queue.drain();
    // The order counts here: the panel goes first, then the window is raised within its
    // application, and last the application comes to the front.
    EXPECT_EQ(rig.takeEvents(), (Events{"hidePanel", "isSwitcherVisible false", "AXRaise w103", "AXMain w103 true",
                                        "getProcessForPID 13", "setFrontProcess 13 options 1"}));
    EXPECT_EQ(rig.sim.applications.frontPID, 13);
    EXPECT_FALSE(app.isSwitcherVisible.get());

    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\u2705 Setting isSwitcherVisible = true\n"), std::string::npos);
    // Every Tab was taken from the applications; the modifier's own events were not.
    for (const auto& d : keys.deliveries)
        EXPECT_EQ(d.consumed, d.event.keyCode == event::keyTab) << "key " << d.event.keyCode;
}

TEST(GestureTest, EscapeCancelsWithoutRaising)
{
    SwitcherRig rig;
    rig.addWindows(2);
    AppState& app = rig.makeAppState();
    app.startMonitoring();
    auto& keys = rig.sim.keyboard;
    testing::internal::CaptureStdout();
    keys.flagsChanged(superLeft, superFlag);
    keys.keyDown(event::keyTab, superFlag);
    keys.keyDown(event::keyEscape, superFlag);
    keys.flagsChanged(superLeft, 0);
    // All four key events are already in when the queue runs, so the session opens and closes
    // within a single drain.
    rig.sim.mainQueue.drain();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(rig.takeEvents(), (Events{"isSwitcherVisible true", "isSwitcherVisible false"}));
    // No process was ever brought to the front, so the cancelled gesture left the focus alone.
    EXPECT_FALSE(rig.sim.applications.frontPID.has_value());
}

TEST(GestureTest, ChosenModifierDrivesTheNextGesture)
{
    SwitcherRig rig;
    rig.addWindows(2);
    AppState& app = rig.makeAppState();
    app.startMonitoring();
    // Changed while monitoring is already running, so the tap has to follow without a restart. It
    // is looked up afterwards for that reason.
    app.setModifierKey(ModifierKey::control);
    auto& keys = rig.sim.keyboard;
    ASSERT_NE(keys.currentTap(), nullptr);
    EXPECT_EQ(keys.currentTap()->trigger.flagMask, controlFlag) << "the tap claims the new modifier's keys";

    testing::internal::CaptureStdout();
    keys.flagsChanged(superLeft, superFlag);
    // send() returns the event when it passes through and nothing when it is consumed; the
    // Control+Tab check further down relies on the same rule.
    EXPECT_TRUE(keys.send(event::keyDown, event::keyTab, superFlag).has_value()) << "Super+Tab goes to the application";
    keys.flagsChanged(superLeft, 0);
    rig.sim.mainQueue.drain();
    EXPECT_FALSE(app.isSwitcherVisible.get());

    keys.flagsChanged(controlLeft, controlFlag);
    EXPECT_FALSE(keys.send(event::keyDown, event::keyTab, controlFlag).has_value());
    rig.sim.mainQueue.drain();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(app.isSwitcherVisible.get());
}

TEST(GestureTest, AClickOnACardChoosesItAndEndsTheSession)
{
    SwitcherRig rig;
    rig.addWindows(3);
    AppState& app = rig.makeAppState();
    app.startMonitoring();
    auto& keys = rig.sim.keyboard;
    testing::internal::CaptureStdout();
    keys.flagsChanged(superLeft, superFlag);
    keys.keyDown(event::keyTab, superFlag);
    rig.sim.mainQueue.drain();
    ASSERT_TRUE(app.isSwitcherVisible.get());
    rig.takeEvents();

    // What the panel does for a click on the third card.
    app.windowManager().selectedIndex = 2;
    // No drain follows before the checks: the click has to end the session and raise the window
    // within this call. The session opened on index 1, so w103 shows that the assigned index 2 was
    // used.
    app.confirmClick();
    EXPECT_FALSE(app.keyboardMonitor().switcherActive());
    EXPECT_FALSE(keys.currentTap()->sessionActive) << "the keyboard is given back with the click";
    EXPECT_EQ(rig.takeEvents(), (Events{"hidePanel", "isSwitcherVisible false", "AXRaise w103", "AXMain w103 true",
                                        "getProcessForPID 13", "setFrontProcess 13 options 1"}));

    // Super's release afterwards chooses nothing more.
    keys.flagsChanged(superLeft, 0);
    // Runs anything the release may have queued, since an empty list would prove little before
    // that.
    rig.sim.mainQueue.drain();
    EXPECT_TRUE(rig.takeEvents().empty());
    testing::internal::GetCapturedStdout();
}
