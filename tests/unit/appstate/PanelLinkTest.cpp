// The panel follows the session as it is when the queue gets to it: a flick
// never leaves a panel over the window it raised, and a session that ends
// under the panel takes it away.
#include "Sources/AppState/PanelLink.h"
#include "tests/unit/appstate/SwitcherRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace event = platform::event;
using Events = std::vector<std::string>;

namespace {
// Connects a PanelLink to the rig's AppState and panel and checks when showPanel and hidePanel are
// recorded relative to the raise. Key events only queue work, so the number of drains between them
// decides what the link sees: a gesture finished before the drain is a flick, one drained halfway
// is a held gesture. The fixture starts monitoring and empties the event record before each test,
// and its drain() returns just what happened since the last call.
constexpr std::uint64_t superFlag = 0x100000;
constexpr std::int64_t superLeft = 55;

class PanelLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.addWindows(3);
        app = &rig.makeAppState();
        link = std::make_unique<PanelLink>(rig.sim.mainQueue, *app, rig.panel);
        app->startMonitoring();
        testing::internal::CaptureStdout();
        // Lets the start-up work finish and throws its events away, so a test's first drain()
        // shows its own gesture.
        rig.sim.mainQueue.drain();
        rig.takeEvents();
    }
    // Google Test allows one stdout capture at a time, so the one begun in SetUp has to end before
    // the next test starts.
    void TearDown() override { testing::internal::GetCapturedStdout(); }

    Events drain()
    {
        rig.sim.mainQueue.drain();
        return rig.takeEvents();
    }

    static long count(const Events& events, const std::string& what)
    {
        return std::count(events.begin(), events.end(), what);
    }

    // Members are destroyed in reverse order, so the link goes before the rig whose queue,
    // controller and panel it was given.
    SwitcherRig rig;
    AppState* app = nullptr;
    std::unique_ptr<PanelLink> link;
};

TEST_F(PanelLinkTest, AFlickRaisesTheWindowAndNeverMapsAPanelAfterwards)
{
    auto& keys = rig.sim.keyboard;
    keys.flagsChanged(superLeft, superFlag);
    keys.keyDown(event::keyTab, superFlag);
    keys.keyUp(event::keyTab, superFlag);
    // Released before any drain, so by the time the queue runs the session is already over.
    keys.flagsChanged(superLeft, 0);
    const Events events = drain();
    EXPECT_EQ(count(events, "showPanel"), 0) << ::testing::PrintToString(events);
    EXPECT_EQ(count(events, "AXRaise w102"), 1) << ::testing::PrintToString(events);
    // A hide is recorded although no panel was shown, and nothing may follow it.
    EXPECT_EQ(events.back(), "hidePanel");
}

TEST_F(PanelLinkTest, AHeldGestureShowsThePanelAndTakesItOffBeforeTheRaise)
{
    auto& keys = rig.sim.keyboard;
    keys.flagsChanged(superLeft, superFlag);
    keys.keyDown(event::keyTab, superFlag);
    EXPECT_EQ(drain(), (Events{"isSwitcherVisible true", "showPanel"}));
    keys.keyDown(event::keyTab, superFlag);
    EXPECT_EQ(drain(), Events{}) << "moving the selection keeps the panel";
    keys.flagsChanged(superLeft, 0);
    const Events events = drain();
    // Stops the test here if the list is too short, because events[0] is read next.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "hidePanel");
    EXPECT_EQ(count(events, "showPanel"), 0);
    EXPECT_EQ(count(events, "AXRaise w103"), 1);
}

TEST_F(PanelLinkTest, ASessionEndedUnderThePanelTakesItAway)
{
    auto& keys = rig.sim.keyboard;
    struct Ending {
        const char* name;
        std::function<void()> end;
    };
    // Both endings run on the same fixture, so the loop has to restore a working state before
    // each.
    const Ending endings[] = {
        {"stop", [&] { app->stopMonitoring(); }},
        {"tap failed",
         [&] { keys.currentTap()->fail({platform::TapFailure::Cause::combinationTaken, "Openbox"}); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        app->startMonitoring();
        // A tap left failed by an earlier ending would swallow the next case's gesture; the empty
        // failure resets it.
        if (keys.currentTap()->failed)
            keys.currentTap()->fail({});
        drain();
        keys.flagsChanged(superLeft, superFlag);
        keys.keyDown(event::keyTab, superFlag);
        EXPECT_EQ(count(drain(), "showPanel"), 1);
        e.end();
        const Events events = drain();
        // More than one hide is accepted; what matters is that one comes and no show does.
        EXPECT_GE(count(events, "hidePanel"), 1) << ::testing::PrintToString(events);
        EXPECT_EQ(count(events, "showPanel"), 0);
        EXPECT_FALSE(link->panelWanted());
        // Lets go of Super, so that the next case begins with a fresh press.
        keys.flagsChanged(superLeft, 0);
        drain();
    }
}

} // namespace
