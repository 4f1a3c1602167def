// One switching session: opening with its preselection, moving, confirming,
// cancelling, and callbacks that outlive the session controller.
#include "tests/unit/appstate/SwitcherRig.h"

#include <gtest/gtest.h>

#include <functional>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Events = std::vector<std::string>;

namespace {
// This is the entire text a successful opening prints, newline included. It is compared with all
// the captured stdout, so an additional line would fail the tests too.
const std::string shownLine = "\u2705 Setting isSwitcherVisible = true\n";
const std::string noWindowsLine = "\u26A0\uFE0F No windows found!\n";

// Everything that raises window w<number> of process pid.
Events activation(int number, int pid)
{
    // The log is compared as an ordered vector, so both the wording and the order count. For
    // example, activation(102, 12) gives "AXRaise w102", "AXMain w102 true", "getProcessForPID
    // 12", "setFrontProcess 12 options 1".
    return {"AXRaise w" + std::to_string(number), "AXMain w" + std::to_string(number) + " true",
            "getProcessForPID " + std::to_string(pid), "setFrontProcess " + std::to_string(pid) + " options 1"};
}

Events concat(Events a, const Events& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST(SessionTest, OpeningPreselectsAndTabsMoveWithWrapping)
{
    struct Case {
        int windows;
        bool shiftTab;
        std::int64_t opened;
        std::vector<std::int64_t> afterTabs;      // one Tab at a time
        std::vector<std::int64_t> afterShiftTabs; // then one Shift+Tab at a time
    };
    // Opening with Tab preselects index 1 and with Shift+Tab the last window, or 0 when there is
    // only one. With five windows opened by Tab, four Tabs go 2, 3, 4 and wrap to 0, then
    // Shift+Tab wraps back to 4 and goes on to 3.
    const Case cases[] = {
        {1, false, 0, {0}, {0}},
        {1, true, 0, {0}, {0}},
        {2, false, 1, {0, 1}, {0}},
        {2, true, 1, {0}, {1, 0}},
        {5, false, 1, {2, 3, 4, 0}, {4, 3}},
        {5, true, 4, {0}, {4, 3, 2, 1, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windows) + (c.shiftTab ? " windows, Shift+Tab" : " windows, Tab"));
        SwitcherRig rig;
        rig.addWindows(c.windows);
        AppState& app = rig.makeAppState();

        CaptureStdout();
        (c.shiftTab ? app.keyboardMonitor().onModifierShiftTab : app.keyboardMonitor().onModifierTab)();
        EXPECT_EQ(GetCapturedStdout(), shownLine);
        // Taking the events also empties the log, so the emptiness check after the moves sees only
        // what the moves added.
        EXPECT_EQ(rig.takeEvents(), Events{"isSwitcherVisible true"});
        EXPECT_EQ(app.windowManager().windows.get().size(), static_cast<std::size_t>(c.windows));
        EXPECT_EQ(app.windowManager().selectedIndex.get(), c.opened);
        // The count is taken after opening, because opening reads the window list itself.
        const auto listReads = rig.sim.windowServer.listRequests.size();

        for (std::int64_t expected : c.afterTabs) {
            app.keyboardMonitor().onTabWhileModifier();
            EXPECT_EQ(app.windowManager().selectedIndex.get(), expected);
        }
        for (std::int64_t expected : c.afterShiftTabs) {
            app.keyboardMonitor().onShiftTabWhileModifier();
            EXPECT_EQ(app.windowManager().selectedIndex.get(), expected);
        }
        // Moving never enumerates the windows again, and shows or hides nothing.
        EXPECT_EQ(rig.sim.windowServer.listRequests.size(), listReads);
        EXPECT_TRUE(rig.takeEvents().empty());
        EXPECT_TRUE(app.isSwitcherVisible.get());
    }
}

TEST(SessionTest, NoWindowsWarnsAndLeavesTheFlagUntilTheReleaseHides)
{
    SwitcherRig rig;
    AppState& app = rig.makeAppState();
    // This counts assignments rather than changes of value: the release below stores false over
    // false and is still expected to count as one.
    int flagAssignments = 0;
    auto counter = app.isSwitcherVisible.onDidSet([&](const bool&) { ++flagAssignments; });

    CaptureStdout();
    app.keyboardMonitor().onModifierTab();
    EXPECT_EQ(GetCapturedStdout(), noWindowsLine);
    EXPECT_EQ(flagAssignments, 0);
    EXPECT_EQ(rig.sim.windowServer.listRequests.size(), 2u) << "both passes were read";

    CaptureStdout();
    // With an empty list there is no index to wrap to, so both directions must leave the selection
    // at 0 and print nothing.
    app.keyboardMonitor().onTabWhileModifier();
    app.keyboardMonitor().onShiftTabWhileModifier();
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(app.windowManager().selectedIndex.get(), 0);

    app.keyboardMonitor().onModifierRelease();
    EXPECT_EQ(flagAssignments, 1);
    EXPECT_FALSE(app.isSwitcherVisible.get());
    // Nothing to confirm: no direct panel hide and nothing raised.
    EXPECT_EQ(rig.takeEvents(), Events{"isSwitcherVisible false"});
}

TEST(SessionTest, ConfirmAndCancelInEveryState)
{
    enum class Action { release, escape, confirm };
    struct Case {
        const char* name;
        std::function<void(SwitcherRig&)> arrange; // after the switcher opened on three windows
        Action action;
        Events expected;
        // Only the case that removes the windows and shows the switcher again overrides this, with
        // 0.
        std::size_t listed = 3; // confirming and cancelling leave the list as it is
    };
    // The rig numbers windows from 101 and processes from 11, and opening preselects index 1, so a
    // plain confirmation raises window 102 of process 12 and one selectNext makes it 103 of 13.
    // The panel is hidden first, then the flag is cleared, and only then is the window raised. In
    // the last case the rig drops its panel, so no hidePanel is logged, yet the raise still
    // follows.
    const Case cases[] = {
        {"release while shown", [](SwitcherRig&) {}, Action::release,
         concat({"hidePanel", "isSwitcherVisible false"}, activation(102, 12))},
        {"release after moving on", [](SwitcherRig& r) { r.app->windowManager().selectNext(); }, Action::release,
         concat({"hidePanel", "isSwitcherVisible false"}, activation(103, 13))},
        {"escape while shown", [](SwitcherRig&) {}, Action::escape, {"isSwitcherVisible false"}},
        {"confirm while hidden", [](SwitcherRig& r) { r.app->hideSwitcher(); }, Action::confirm,
         {"isSwitcherVisible false"}},
        {"confirm with a shown but emptied list",
         [](SwitcherRig& r) {
             // Removing windows from the simulated desktop is only half of the arrangement; the
             // showSwitcher call below makes the controller read the now empty list.
             for (std::uint32_t n : {101u, 102u, 103u})
                 r.sim.removeWindow(n);
             // GoogleTest allows one stdout capture at a time. This one can start because the test
             // body ends its own capture before it calls arrange.
             CaptureStdout();
             r.app->showSwitcher(false);
             EXPECT_EQ(GetCapturedStdout(), noWindowsLine);
             EXPECT_TRUE(r.app->isSwitcherVisible.get()) << "a shown switcher stays shown";
         },
         Action::confirm, {"isSwitcherVisible false"}, 0},
        {"release with the panel controller gone", [](SwitcherRig& r) { r.panel.reset(); }, Action::release,
         concat({"isSwitcherVisible false"}, activation(102, 12))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherRig rig;
        rig.addWindows(3);
        AppState& app = rig.makeAppState();
        CaptureStdout();
        app.showSwitcher(false);
        GetCapturedStdout();
        c.arrange(rig);
        // Drops what opening and arranging logged, so the expected events begin with the action
        // itself.
        rig.takeEvents();

        switch (c.action) {
        case Action::release: app.keyboardMonitor().onModifierRelease(); break;
        case Action::escape: app.keyboardMonitor().onEscape(); break;
        case Action::confirm: app.confirmSelection(); break;
        }
        EXPECT_EQ(rig.takeEvents(), c.expected);
        EXPECT_FALSE(app.isSwitcherVisible.get());
        EXPECT_EQ(app.windowManager().windows.get().size(), c.listed);
    }
}

TEST(SessionTest, ShowingWhileShownEnumeratesResetsAndNotifiesAgain)
{
    SwitcherRig rig;
    rig.addWindows(4);
    AppState& app = rig.makeAppState();
    CaptureStdout();
    app.showSwitcher(false);
    // Moves off the preselected index 1, so that the return to 1 after the second showing proves a
    // reset.
    app.windowManager().selectNext();
    EXPECT_EQ(app.windowManager().selectedIndex.get(), 2);
    // The rig goes on counting, so this adds window 105 of process 15 beside the four already
    // listed.
    rig.addWindows(1);
    const auto listReads = rig.sim.windowServer.listRequests.size();
    int willChange = 0;
    // Connected only after the first opening, so the single notification expected below belongs to
    // the second one.
    auto sub = app.objectWillChange().connect([&] { ++willChange; });
    std::vector<bool> stream;
    // Subscribing delivers the current value at once. The first true in the stream is that replay
    // and the second comes from showing again, although the value did not change.
    auto streamSub = app.isSwitcherVisible.subscribe([&](const bool& v) { stream.push_back(v); });
    rig.takeEvents();

    app.showSwitcher(false);
    // The capture spans both openings, hence the line twice.
    EXPECT_EQ(GetCapturedStdout(), shownLine + shownLine);
    EXPECT_GT(rig.sim.windowServer.listRequests.size(), listReads);
    EXPECT_EQ(app.windowManager().windows.get().size(), 5u) << "the new window is listed";
    EXPECT_EQ(app.windowManager().selectedIndex.get(), 1);
    EXPECT_EQ(willChange, 1);
    EXPECT_EQ(stream, (std::vector<bool>{true, true})) << "replayed once, then assigned again";
    EXPECT_EQ(rig.takeEvents(), Events{"isSwitcherVisible true"});
}

TEST(SessionTest, CallbacksOutlivingTheControllerDoNothing)
{
    SwitcherRig rig;
    rig.addWindows(3);
    AppState& app = rig.makeAppState();
    KeyboardMonitor& monitor = app.keyboardMonitor();
    // The callbacks are copied while the controller still exists, because the monitor reference is
    // not used again once the controller is destroyed.
    const std::vector<KeyboardMonitor::Callback> callbacks{monitor.onModifierTab,     monitor.onModifierShiftTab,
                                                           monitor.onTabWhileModifier, monitor.onShiftTabWhileModifier,
                                                           monitor.onModifierRelease, monitor.onEscape};
    std::weak_ptr<FakePanel> panel = rig.panel;
    rig.app.reset();

    CaptureStdout();
    for (const auto& callback : callbacks) {
        ASSERT_TRUE(callback);
        callback();
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    // Nothing was opened in this test, so the whole request list can be checked for emptiness
    // instead of comparing counts before and after.
    EXPECT_TRUE(rig.sim.windowServer.listRequests.empty());
    EXPECT_TRUE(rig.takeEvents().empty());
    EXPECT_FALSE(panel.expired()) << "the controller never owned the panel";
}
