// Reusing a window's picture while it is young and unmoved, recapturing
// otherwise, and dropping pictures of windows that are gone.
#include "tests/unit/windows/WindowsFixture.h"

namespace {

class ThumbnailCache : public WindowsFixture {
protected:
    static constexpr platform::Rect place{100, 100, 800, 600};

    void SetUp() override
    {
        sim.clock.set(1000.0);
        provide({entry(7)});
        show(place);
        refresh();
        first = thumbnailOf7();
        ASSERT_NE(first, nullptr);
    }

    // A refresh and the pictures it leaves to be taken after it.
    void refresh()
    {
        manager.refreshWindows(false, true);
        takePicturesLeft();
    }

    // Only the list changes: whether window 7 can be captured is up to each test.
    void show(platform::Rect bounds)
    {
        sim.windowServer.lists[platform::windowlist::onScreenOnly] = list({entry(7, 501, "Doc", bounds)});
    }

    platform::ImageRef thumbnailOf7() const
    {
        for (const auto& w : manager.windows.get())
            if (w.windowID == 7)
                return w.thumbnail;
        return nullptr;
    }
    const WindowManager::CachedThumb* entryOf7() const
    {
        auto it = manager.thumbCache().find(7);
        return it == manager.thumbCache().end() ? nullptr : &it->second;
    }
    std::size_t captures() const { return sim.windowServer.captures.size(); }
    // A different picture for the next capture, so reuse and recapture differ.
    void repaint() { sim.windowServer.images[7] = platform::sim::makePicture(170, 110, 0x884422); }

    platform::ImageRef first;
};

TEST_F(ThumbnailCache, FirstRefreshCapturesAndStoresWithTheRefreshTime)
{
    EXPECT_EQ(captures(), 1u);
    ASSERT_NE(entryOf7(), nullptr);
    EXPECT_EQ(entryOf7()->image, first);
    EXPECT_EQ(entryOf7()->bounds, place);
    EXPECT_EQ(entryOf7()->capturedAt, 1000.0);
}

struct AgeCase {
    const char* name;
    double age;
    platform::Rect bounds;
    bool reused;
};

void PrintTo(const AgeCase& c, std::ostream* os) { *os << c.name; }

class CacheReuse : public ThumbnailCache, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(CacheReuse, ReusesOnlyYoungPicturesOfUnmovedWindows)
{
    const AgeCase& c = GetParam();
    repaint();
    sim.clock.set(1000.0 + c.age);
    show(c.bounds);
    refresh();

    ASSERT_NE(entryOf7(), nullptr);
    if (c.reused) {
        EXPECT_EQ(captures(), 1u);
        EXPECT_EQ(thumbnailOf7(), first);
        EXPECT_EQ(entryOf7()->capturedAt, 1000.0) << "reuse does not renew the entry";
        EXPECT_EQ(entryOf7()->bounds, place);
    } else {
        EXPECT_EQ(captures(), 2u);
        EXPECT_NE(thumbnailOf7(), first);
        EXPECT_EQ(entryOf7()->image, thumbnailOf7());
        EXPECT_EQ(entryOf7()->capturedAt, 1000.0 + c.age);
        EXPECT_EQ(entryOf7()->bounds, c.bounds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheReuse,
    ::testing::Values(AgeCase{"SameInstant", 0.0, {100, 100, 800, 600}, true},
                      AgeCase{"Age3_9", 3.9, {100, 100, 800, 600}, true},
                      AgeCase{"AgeExactly4", 4.0, {100, 100, 800, 600}, false},
                      AgeCase{"Age10", 10.0, {100, 100, 800, 600}, false},
                      AgeCase{"MovedRightByOnePoint", 1.0, {101, 100, 800, 600}, false},
                      AgeCase{"MovedUpByOnePoint", 1.0, {100, 99, 800, 600}, false},
                      AgeCase{"WiderByOnePoint", 1.0, {100, 100, 801, 600}, false},
                      AgeCase{"TallerByAFraction", 1.0, {100, 100, 800, 600.25}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbnailCache, ReuseDoesNotPostponeTheNextCapture)
{
    repaint();
    sim.clock.set(1003.0);
    refresh();
    EXPECT_EQ(captures(), 1u) << "3 s after the capture";
    EXPECT_EQ(thumbnailOf7(), first);

    sim.clock.set(1005.0);
    refresh();
    EXPECT_EQ(captures(), 2u) << "5 s after the capture, 2 s after the reuse";
    EXPECT_NE(thumbnailOf7(), first);
    EXPECT_EQ(entryOf7()->capturedAt, 1005.0);
}

// A card never leaves the list under the user: a window whose capture fails
// keeps its card with the last picture there is, and its old entry stays
// until the window is no longer a candidate.
TEST_F(ThumbnailCache, FailedCaptureKeepsTheCardWithTheLastPictureUntilTheWindowIsGone)
{
    sim.windowServer.images.erase(7);
    sim.clock.advance(5.0);
    refresh();
    EXPECT_EQ(captures(), 2u);
    ASSERT_EQ(listed(), Numbers{7});
    EXPECT_EQ(thumbnailOf7(), first);
    ASSERT_NE(entryOf7(), nullptr);
    EXPECT_EQ(entryOf7()->image, first);
    EXPECT_EQ(entryOf7()->capturedAt, 1000.0);

    show({300, 100, 800, 600});
    refresh();
    EXPECT_EQ(captures(), 3u);
    ASSERT_NE(entryOf7(), nullptr);

    sim.windowServer.lists.clear();
    refresh();
    EXPECT_EQ(entryOf7(), nullptr) << "pruned once it is no longer a candidate";
}

TEST_F(ThumbnailCache, FreshEntryIsUsedWithoutAskingTheServer)
{
    sim.windowServer.images.erase(7);
    sim.clock.advance(1.0);
    refresh();
    EXPECT_EQ(captures(), 1u);
    EXPECT_EQ(thumbnailOf7(), first);
}

TEST_F(ThumbnailCache, ClosedOrFilteredWindowsLeaveTheCache)
{
    onScreenList({entry(7, 501, "Doc", place), entry(8, 502, "Other")});
    refresh();
    ASSERT_EQ(manager.thumbCache().size(), 2u);

    platform::Dict faded = entry(8, 502, "Other");
    faded[key::alpha] = platform::Value(0.0);
    onScreenList({entry(7, 501, "Doc", place), faded});
    refresh();
    EXPECT_EQ(manager.thumbCache().size(), 1u);
    EXPECT_NE(entryOf7(), nullptr);

    sim.windowServer.lists.clear();
    refresh();
    EXPECT_TRUE(manager.thumbCache().empty());
}

TEST_F(ThumbnailCache, PictureSizeIsTheBitmapsPixelSize)
{
    QImage dense(320, 200, QImage::Format_ARGB32_Premultiplied);
    dense.fill(Qt::white);
    dense.setDevicePixelRatio(2.0);
    sim.windowServer.images[8] = platform::makeImage(dense);
    onScreenList({entry(8, 502, "Dense", {0, 0, 1600, 1000})});
    refresh();

    ASSERT_EQ(listed(), Numbers{8});
    const auto& thumbnail = manager.windows.get()[0].thumbnail;
    EXPECT_EQ(thumbnail->size(), QSize(320, 200));
    EXPECT_EQ(thumbnail->deviceIndependentSize(), QSizeF(320, 200));
}

TEST_F(ThumbnailCache, AnEmptyBitmapCountsAsNoPicture)
{
    sim.windowServer.images[8] = std::make_shared<const QImage>();
    onScreenList({entry(7, 501, "Doc", place), entry(8, 502, "Empty")});
    refresh();
    EXPECT_EQ(listed(), (Numbers{7, 8}));
    EXPECT_EQ(manager.windows.get()[1].thumbnail, nullptr) << "its card shows the placeholder";
    EXPECT_EQ(manager.thumbCache().count(8), 0u);
}

// The way to the panel takes no picture: the list comes out with the
// pictures there are (the last one, or none for a window never pictured),
// and the fresh ones replace them in place, no card moving, the selection kept.
TEST_F(ThumbnailCache, TheListIsOutBeforeAnyPictureIsTaken)
{
    repaint();
    sim.clock.set(1005.0);
    onScreenList({entry(7, 501, "Doc", place), entry(8, 502, "New")});
    std::vector<std::vector<std::uint32_t>> published;
    auto subscription = manager.windows.onDidSet([&](const std::vector<WindowInfo>& v) {
        std::vector<std::uint32_t> numbers;
        for (const WindowInfo& w : v)
            numbers.push_back(w.windowID);
        published.push_back(numbers);
    });
    manager.refreshWindows(false, true);
    manager.selectedIndex = 1;
    EXPECT_EQ(captures(), 1u) << "nothing taken on the way to the panel";
    ASSERT_EQ(listed(), (Numbers{7, 8}));
    EXPECT_EQ(thumbnailOf7(), first) << "the last picture, though older than the cache keeps it fresh";
    EXPECT_EQ(manager.windows.get()[1].thumbnail, nullptr);
    sim.mainQueue.drain();
    EXPECT_EQ(captures(), 1u) << "the turns right after it are the panel's first frame's";

    takePicturesLeft();
    EXPECT_EQ(captures(), 3u);
    EXPECT_EQ(listed(), (Numbers{7, 8}));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(manager.selectedIndex.get(), 1);
    EXPECT_NE(thumbnailOf7(), first);
    EXPECT_NE(manager.windows.get()[1].thumbnail, nullptr);
    for (const auto& numbers : published)
        EXPECT_EQ(numbers, (Numbers{7, 8}));
    EXPECT_EQ(entryOf7()->capturedAt, 1005.0) << "counted from the refresh that asked";
}

// Many pictures come a few per turn, so keys pressed meanwhile wait for no
// more than a few; a newer refresh takes over what an older one left.
TEST_F(ThumbnailCache, PicturesComeAFewPerTurnAndANewerRefreshTakesOver)
{
    std::vector<platform::Dict> entries;
    for (std::uint32_t n = 100; n < 130; ++n)
        entries.push_back(entry(n, static_cast<std::int32_t>(n), "W" + std::to_string(n)));
    onScreenList(entries);
    manager.refreshWindows(false, true);
    sim.clock.advance(WindowManager::picturesDelay);
    ASSERT_TRUE(sim.mainQueue.runOneTurn());
    EXPECT_EQ(captures(), 1 + WindowManager::picturesPerTurn);

    manager.refreshWindows(false, true);
    takePicturesLeft();
    EXPECT_EQ(captures(), 1u + entries.size()) << "each window taken once";
    for (const auto& w : manager.windows.get())
        EXPECT_NE(w.thumbnail, nullptr) << w.windowID;
}

// Choosing a window ends the session: the pictures not taken yet are not
// taken for a panel that is gone, and the next refresh asks for them again.
TEST_F(ThumbnailCache, ChoosingAWindowDropsThePicturesStillToCome)
{
    repaint();
    sim.clock.set(1005.0);
    onScreenList({entry(7, 501, "Doc", place), entry(8, 502, "New")});
    manager.refreshWindows(false, true);
    manager.activateSelectedWindow();
    takePicturesLeft();
    EXPECT_EQ(captures(), 1u);
    EXPECT_EQ(entryOf7()->image, first);

    refresh();
    EXPECT_EQ(captures(), 3u);
    EXPECT_NE(thumbnailOf7(), first);
}

} // namespace
