// The strip: one card per window in list order, the row's size, the scroll
// that follows the selection, pictures that arrive after it opens, and the
// click that chooses a card.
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

TEST_F(SwitcherView, LaterSelectionsScrollTheCardToTheCentreButOneInSightAtOpeningDoesNot)
{
    setWindows(10);
    windowManager().selectedIndex = 3;
    ASSERT_TRUE(show());
    ASSERT_DOUBLE_EQ(strip()->width(), 1152);
    EXPECT_DOUBLE_EQ(strip()->property("contentWidth").toDouble(), 2392);
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(contentX(), 0) << "an opening selection in sight does not scroll";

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

// Shift+Tab opens on the last card: with more cards than fit, the strip
// shows it highlighted from the first frame, without an animation to wait for.
TEST_F(SwitcherView, OpeningOnACardOutOfSightShowsItFromTheFirstFrame)
{
    struct Case {
        int selected;
        double contentX;
    };
    // 12 cards: 2864 wide in a 1152-wide strip.
    const Case cases[] = {{11, 1712}, {6, 974}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        setWindows(12);
        windowManager().selectedIndex = c.selected;
        ASSERT_TRUE(show());
        EXPECT_DOUBLE_EQ(contentX(), c.contentX);
        QQuickItem* chosen = card(c.selected);
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(selected(c.selected));
        const QRectF onStrip = chosen->mapRectToItem(strip(), QRectF(0, 0, chosen->width(), chosen->height()));
        EXPECT_GE(onStrip.left(), 0);
        EXPECT_LE(onStrip.right(), strip()->width());
        controller->hidePanel();
    }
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

// A cold gesture (every picture older than the cache keeps it fresh, one
// window never pictured) opens the panel with the pictures there are; the
// fresh ones come in later turns into the same cards, the highlight kept.
TEST_F(SwitcherView, AColdGestureOpensBeforeItsPicturesAndTheyArriveInPlace)
{
    std::vector<platform::sim::SimWindow> desk;
    for (std::uint32_t n = 1; n <= 3; ++n)
        desk.push_back({n, static_cast<std::int32_t>(500 + n), "App", "Doc " + std::to_string(n)});
    const auto publish = [&] {
        platform::List entries;
        for (const auto& w : desk) {
            entries.emplace_back(w.entry());
            sim.windowServer.images[w.number] = platform::sim::makePicture(800, 600);
            if (!sim.applications.processes.contains(w.pid))
                sim.applications.addProcess(w.pid);
        }
        sim.windowServer.lists[platform::windowlist::onScreenOnly] = platform::Value(entries);
        sim.windowServer.lists[platform::windowlist::all] = platform::Value(entries);
    };
    publish();
    appState->showSwitcher(false);
    sim.mainQueue.advanceAndDrain(WindowManager::picturesDelay);
    appState->hideSwitcher();

    // Five seconds on, a fourth window and new frames in the first three.
    sim.clock.advance(5.0);
    desk.push_back({4, 504, "App", "Doc 4"});
    publish();
    const std::size_t capturesBefore = sim.windowServer.captures.size();
    appState->showSwitcher(false);
    ASSERT_TRUE(appState->isSwitcherVisible.get());
    ASSERT_TRUE(show());
    EXPECT_EQ(sim.windowServer.captures.size(), capturesBefore) << "no picture on the way to the panel";
    std::vector<QQuickItem*> cards;
    std::vector<QString> shown;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(card(i));
        cards.push_back(card(i));
        shown.push_back(card(i)->property("thumbnail").toString());
    }
    EXPECT_FALSE(shown[0].isEmpty()) << "the last picture, though stale";
    EXPECT_TRUE(shown[3].isEmpty()) << "never pictured: the placeholder";
    EXPECT_TRUE(findItem(cards[3], "placeholder")->isVisible());

    sim.mainQueue.advanceAndDrain(WindowManager::picturesDelay);
    EXPECT_EQ(sim.windowServer.captures.size(), capturesBefore + 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(card(i), cards[std::size_t(i)]) << "no card moves or is made again";
        const QString now = card(i)->property("thumbnail").toString();
        EXPECT_FALSE(now.isEmpty());
        EXPECT_NE(now, shown[std::size_t(i)]) << "the fresh picture";
    }
    EXPECT_TRUE(waitFor([&] { return !findItem(cards[3], "placeholder")->isVisible(); }));
    EXPECT_TRUE(selected(1));
    EXPECT_EQ(windowManager().selectedIndex.get(), 1);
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
