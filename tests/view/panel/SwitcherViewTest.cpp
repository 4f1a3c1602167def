// The strip: one card per window in list order, the row's size, the scroll
// that follows the selection, and the click that chooses a card.
#include "tests/view/panel/PanelFixture.h"

#include <QQmlProperty>

namespace {

using paneltest::findItem;
using paneltest::waitFor;

class SwitcherView : public paneltest::PanelFixture {
protected:
    double contentX() { return scrolled(); }
    bool selected(int i) { return card(i)->property("isSelected").toBool(); }
    // Where card i's centre is, seen through the strip.
    double centreOnScreen(int i)
    {
        return card(i)->mapToItem(strip(), QPointF(card(i)->width() / 2, 0)).x();
    }
};

TEST_F(SwitcherView, ThreeWindowsGiveThreeCardsAndTheMiddleOneHighlighted)
{
    setWindows(3);
    windowManager().selectedIndex = 1;
    ASSERT_TRUE(show());

    EXPECT_DOUBLE_EQ(strip()->property("contentWidth").toDouble(), 740);
    EXPECT_DOUBLE_EQ(strip()->property("contentHeight").toDouble(), 220);
    ASSERT_TRUE(card(0) && card(1) && card(2));
    EXPECT_EQ(card(3), nullptr);
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(1));
    EXPECT_FALSE(selected(2));
    // List order, 16 apart, inset 24 and 20.
    for (int i = 0; i < 3; ++i) {
        const QPointF at = card(i)->mapToItem(strip(), QPointF(0, 0));
        EXPECT_DOUBLE_EQ(at.x(), 24 + 236 * i);
        EXPECT_DOUBLE_EQ(at.y(), 20);
        EXPECT_EQ(card(i)->property("ownerName").toString(), QString("App %1").arg(i));
    }
}

TEST_F(SwitcherView, LaterSelectionsScrollTheCardToTheCentreButTheFirstDoesNot)
{
    setWindows(10);
    windowManager().selectedIndex = 4;
    ASSERT_TRUE(show());
    ASSERT_DOUBLE_EQ(strip()->width(), 1152);
    EXPECT_DOUBLE_EQ(strip()->property("contentWidth").toDouble(), 2392);
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(contentX(), 0) << "the opening selection does not scroll";

    windowManager().selectedIndex = 5;
    EXPECT_DOUBLE_EQ(contentX(), 0) << "animated, not a jump";
    EXPECT_TRUE(selected(5));
    ASSERT_TRUE(waitFor([&] { return contentX() == 738; })) << contentX();
    EXPECT_DOUBLE_EQ(centreOnScreen(5), 576);

    // Near the ends the row stops at its edge rather than centring.
    windowManager().selectedIndex = 9;
    ASSERT_TRUE(waitFor([&] { return contentX() == 1240; })) << contentX();
    windowManager().selectedIndex = 0;
    ASSERT_TRUE(waitFor([&] { return contentX() == 0; })) << contentX();
}

TEST_F(SwitcherView, OpeningOnTheLastCardShowsTheLeadingEnd)
{
    setWindows(10);
    windowManager().selectedIndex = 9;
    ASSERT_TRUE(show());
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(contentX(), 0);
    // Out of sight, so not made yet; brought into sight, it is the highlighted one.
    strip()->setProperty("contentX", strip()->property("originX").toDouble()
                                         + strip()->property("contentWidth").toDouble() - strip()->width());
    ASSERT_TRUE(waitFor([&] { return card(9) != nullptr; }));
    EXPECT_TRUE(selected(9));
}

TEST_F(SwitcherView, ScrollTargetsArePositionsInTheCurrentList)
{
    setWindows(10);
    windowManager().selectedIndex = 0;
    ASSERT_TRUE(show());

    // A new list with other windows at the same positions.
    std::vector<WindowInfo> replaced;
    for (int i = 0; i < 10; ++i)
        replaced.push_back(window(20 + i, "Other " + std::to_string(i)));
    windowManager().windows = replaced;

    windowManager().selectedIndex = 6;
    ASSERT_TRUE(waitFor([&] { return contentX() == 974; })) << contentX();
    ASSERT_TRUE(card(6));
    EXPECT_EQ(card(6)->property("ownerName").toString(), "Other 6");
    EXPECT_DOUBLE_EQ(centreOnScreen(6), 576);
}

TEST_F(SwitcherView, EveryAssignmentRedrawsAndTheSameWindowsKeepTheirCards)
{
    setWindows(3);
    ASSERT_TRUE(show());
    QQuickItem* before = card(1);

    auto list = windowManager().windows.get();
    list[1].ownerName = "Renamed";
    windowManager().windows = list;
    EXPECT_EQ(card(1), before) << "same ids, same cards";
    EXPECT_EQ(card(1)->property("ownerName").toString(), "Renamed");

    // Two windows of one application with one title stay two cards.
    windowManager().windows = {window(0, "Term", "shell"), window(1, "Term", "shell")};
    ASSERT_TRUE(card(0) && card(1));
    EXPECT_EQ(card(2), nullptr);
    EXPECT_TRUE(waitFor([&] { return strip()->property("contentWidth").toDouble() == 504; }));
}

TEST_F(SwitcherView, AClickSelectsThenConfirmsOnceInALaterTurn)
{
    setWindows(5);
    windowManager().selectedIndex = 1;
    appState->isSwitcherVisible = true;
    ASSERT_TRUE(show());
    std::vector<std::int64_t> assigned;
    auto watch = windowManager().selectedIndex.onDidSet([&](const std::int64_t& v) { assigned.push_back(v); });

    click(card(3));

    EXPECT_EQ(assigned, std::vector<std::int64_t>{3});
    EXPECT_EQ(sim.mainQueue.pending(), 1u) << "one confirm, posted, not run";
    EXPECT_TRUE(appState->isSwitcherVisible.get());
    ASSERT_NE(controller->panel(), nullptr);

    sim.mainQueue.drain();
    EXPECT_FALSE(appState->isSwitcherVisible.get()) << "confirmSelection ran";
    EXPECT_EQ(controller->panel(), nullptr) << "and hid the panel";
    EXPECT_EQ(windowManager().selectedIndex.get(), 3);
}

} // namespace
