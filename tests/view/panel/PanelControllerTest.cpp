// The panel's life: where it goes, what kind of window it is, fade-in,
// replacement and removal at once, and what a missing screen or a released
// session leave behind.
#include "tests/view/panel/PanelFixture.h"

#include <QPointer>

namespace {

using paneltest::findItem;
using paneltest::waitFor;

class PanelController : public paneltest::PanelFixture {
protected:
    // Three windows by default; a test that needs the strip to scroll sets more.
    PanelController() { setWindows(3); }
};

TEST_F(PanelController, NewPanelIsAFloatingNeverFocusedWindowAboveTheScreenCentre)
{
    controller->showPanel(*appState);
    QQuickWindow* panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    // On the 1440x900 screen the width is 0.8 x 1440 = 1152, which leaves 144 on either side. The
    // panel's centre sits 100 above the screen's, at y 350, and half of the 220 height above that
    // gives the top, 240.
    EXPECT_EQ(panel->geometry(), QRect(144, 240, 1152, 220));
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus}) {
        EXPECT_TRUE(panel->flags().testFlag(flag)) << std::hex << flag;
    }
    EXPECT_EQ(panel->color(), QColor(Qt::transparent));
    EXPECT_EQ(panel->requestedFormat().alphaBufferSize(), 8);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_DOUBLE_EQ(panel->opacity(), 0.0) << "fades in from nothing";

    ASSERT_EQ(hints.prepared.size(), 1u);
    EXPECT_EQ(hints.prepared[0].window, panel);
    EXPECT_FALSE(hints.prepared[0].wasVisible) << "hints go on before the window is mapped";
    EXPECT_TRUE(hints.prepared[0].hadNativeWindow);
    EXPECT_DOUBLE_EQ(hints.prepared[0].cornerRadius, 16);

    // The fade runs on Qt's event loop, so the test waits for it instead of advancing the
    // simulated queue.
    ASSERT_TRUE(waitFor([&] { return panel->opacity() == 1.0; }));
    EXPECT_DOUBLE_EQ(controller->view()->width(), 1152);
    EXPECT_DOUBLE_EQ(controller->view()->height(), 220);
}

TEST_F(PanelController, PlacedOnTheMainScreenWhereverItIs)
{
    sim.windowServer.screenFrames = {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}};
    sim.windowServer.mainScreenIndex = 1;
    controller->showPanel(*appState);
    ASSERT_NE(controller->panel(), nullptr);
    // 0.8 x 1920 = 1536 is over the cap, so the width is 1200. The left edge is -1920 + (1920 -
    // 1200) / 2 = -1560 and the top 540 - 100 - 110 = 330.
    EXPECT_EQ(controller->panel()->geometry(), QRect(-1560, 330, 1200, 220));
}

TEST_F(PanelController, ShowingAgainReplacesThePanelAtOnceWithAFreshView)
{
    setWindows(10);
    windowManager().selectedIndex = 4;
    controller->showPanel(*appState);
    // A QPointer turns null when its window is destroyed, which is how the test tells a deleted
    // panel from a hidden one.
    QPointer<QQuickWindow> first = controller->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    windowManager().selectedIndex = 5;
    // With ten windows, moving the selection to index 5 scrolls the strip. The offset must be
    // other than 0 here, or the check on the new strip below would prove nothing.
    ASSERT_TRUE(waitFor([&] { return scrolled() == 738; }));

    // The next session opens on a card in sight: the fresh strip starts at
    // its leading end, not where the old one had scrolled to.
    windowManager().selectedIndex = 1;
    controller->showPanel(*appState);
    EXPECT_TRUE(first.isNull()) << "the old panel is gone without a fade";
    QQuickWindow* second = controller->panel();
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->opacity(), 0.0) << "the new one fades in";
    EXPECT_EQ(hints.prepared.size(), 2u);
    EXPECT_DOUBLE_EQ(scrolled(), 0) << "a new strip starts at its leading end";
}

TEST_F(PanelController, HidingRemovesAtOnceAndAgainDoesNothing)
{
    // Hiding before anything was shown is allowed and leaves no panel.
    controller->hidePanel();
    EXPECT_EQ(controller->panel(), nullptr);

    controller->showPanel(*appState);
    QPointer<QQuickWindow> panel = controller->panel();
    ASSERT_FALSE(panel.isNull());
    controller->hidePanel();  // within the fade
    ASSERT_FALSE(panel.isNull());
    EXPECT_FALSE(panel->isVisible()) << "off the screen at once";
    EXPECT_EQ(controller->panel(), nullptr);
    // Hiding has two steps: the controller lets go of the window and hides it at once, but the
    // window object lives on until the simulated main queue has moved forward.
    sim.mainQueue.advanceAndDrain(0.1);
    EXPECT_TRUE(panel.isNull()) << "taken apart a moment later";
    controller->hidePanel();
    EXPECT_EQ(controller->panel(), nullptr);
}

TEST_F(PanelController, WithoutAMainScreenNothingIsShown)
{
    controller->showPanel(*appState);
    QPointer<QQuickWindow> earlier = controller->panel();
    sim.windowServer.screenFrames.clear();

    controller->showPanel(*appState);
    EXPECT_TRUE(earlier.isNull()) << "the earlier panel still closes";
    EXPECT_EQ(controller->panel(), nullptr);
    // Still the one call from the first show: without a main screen no second window gets as far
    // as being prepared.
    EXPECT_EQ(hints.prepared.size(), 1u);
    controller->hidePanel();

    // The session goes on without a panel.
    appState->isSwitcherVisible = true;
    appState->confirmSelection();
    EXPECT_FALSE(appState->isSwitcherVisible.get());
}

TEST_F(PanelController, ClickAfterTheSessionStateIsGoneDoesNothing)
{
    windowManager().selectedIndex = 0;
    ASSERT_TRUE(show());
    // Index 0 is selected and card 2 is clicked, so a click that still took effect would show in
    // isSelected. The card is fetched first, while the session state exists.
    QQuickItem* target = card(2);
    // Only the session state goes; the fixture holds its own share of the controller, so the panel
    // stays up and can still be clicked.
    appState.reset();

    click(target);
    EXPECT_EQ(target->property("isSelected").toBool(), false) << "nothing left to select in";
    // Runs whatever the click may have queued, so late work that touched the destroyed state would
    // surface here.
    sim.mainQueue.drain();
    EXPECT_NE(controller->panel(), nullptr);
    controller->hidePanel();
}

} // namespace
