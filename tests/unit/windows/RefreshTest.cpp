// A whole refresh: the two passes and their order, record ids, publication of
// the list and the selection that must stay inside it.
#include "tests/unit/windows/WindowsFixture.h"

namespace {

using Refresh = WindowsFixture;

// Nothing here calls refreshWindows, so the empty request log and the zero clock count show that
// constructing the catalogue neither lists windows nor reads the time.
TEST_F(Refresh, NewCatalogueIsEmptyAndReadsNothing)
{
    EXPECT_TRUE(manager.windows.get().empty());
    EXPECT_EQ(manager.selectedIndex.get(), 0);
    EXPECT_TRUE(manager.thumbCache().empty());
    EXPECT_TRUE(sim.windowServer.listRequests.empty());
    EXPECT_EQ(sim.clock.reads(), 0);
}

TEST_F(Refresh, RecordsAreEqualExactlyWhenTheirWindowNumbersAre)
{
    // Equality must rest on the window number alone: sameWindow shares just the 7 with a, and
    // otherWindow is a copy of a in which just the number changes. Record id, owner, bounds and
    // picture may differ freely.
    const WindowInfo a{0, 7, 501, "Editor", "One", {0, 0, 200, 200}, true, platform::sim::makePicture(4, 4)};
    const WindowInfo sameWindow{3, 7, 502, "Other", "Two", {5, 5, 300, 300}, false, nullptr};
    WindowInfo otherWindow = a;
    otherWindow.windowID = 8;
    EXPECT_EQ(a, sameWindow);
    EXPECT_NE(a, otherWindow);
}

TEST_F(Refresh, WithoutOtherSpacesOnlyTheOnScreenListIsRead)
{
    onScreenList({entry(1, 501, "A")});
    // Window 2 exists solely in the complete list, so it would turn up in the result if the second
    // pass ran.
    completeList({entry(2, 501, "B")});
    manager.refreshWindows(false, true);
    EXPECT_EQ(sim.windowServer.listRequests, (std::vector<std::uint32_t>{17}));
    EXPECT_EQ(listed(), Numbers{1});
}

TEST_F(Refresh, SecondPassAddsOnlyUnseenWindowsAfterTheFirstPassOnes)
{
    onScreenList({entry(1, 501, "A"), entry(2, 502, "B")});
    // The complete list repeats 1 and 2 and mixes them with 3 and 4. The repeats are skipped and 3
    // and 4 are appended in the order they have here, and the ids then count positions in the
    // finished list, 0 to 3, not window numbers.
    completeList({entry(3, 503, "C"), entry(1, 501, "A"), entry(4, 504, "D"), entry(2, 502, "B")});
    manager.refreshWindows(true, true);
    EXPECT_EQ(sim.windowServer.listRequests, (std::vector<std::uint32_t>{17, 16}));
    EXPECT_EQ(listed(), (Numbers{1, 2, 3, 4}));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{0, 1, 2, 3}));
}

TEST_F(Refresh, DefaultsIncludeOtherSpacesAndScreens)
{
    sim.windowServer.screenFrames = {{0, 0, 1000, 800}};
    // Each default is needed by one window: 1 starts at x 5000, far right of the 1000-point
    // screen, and stays only if other screens count, while 2 is in the complete list alone and
    // needs the second pass.
    onScreenList({entry(1, 501, "A", {5000, 100, 400, 400})});
    completeList({entry(2, 502, "B")});
    manager.refreshWindows();
    EXPECT_EQ(listed(), (Numbers{1, 2}));
}

struct PassCase {
    const char* name;
    platform::Value onScreen;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// failure messages, so it has to stay in the same namespace as PassCase.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class MalformedPass : public WindowsFixture, public ::testing::WithParamInterface<PassCase> {};

// A pass whose answer is not a list of dictionaries contributes nothing, and
// the other pass runs as usual.
TEST_P(MalformedPass, AddsNothing)
{
    completeList({entry(2, 502, "B")});
    // Window 1 gets its process and picture before the raw answer is stored, so its absence from
    // the result can only come from the shape of that answer.
    provide({entry(1, 501, "A")});
    sim.windowServer.lists[platform::windowlist::onScreenOnly] = GetParam().onScreen;
    manager.refreshWindows(true, true);
    EXPECT_EQ(listed(), Numbers{2});
}

// The last two cases put a good entry for window 1 beside one element of the wrong kind. Expecting
// just window 2 means one bad element voids the whole pass instead of being skipped. GoogleTest
// allows only letters, digits and underscores in the generated names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPass,
    ::testing::Values(PassCase{"Nothing", platform::Value()}, PassCase{"Text", platform::Value("windows")},
                      PassCase{"ADictionary", platform::Value(entry(1, 501, "A"))},
                      PassCase{"ListWithANumber",
                               platform::Value(platform::List{platform::Value(entry(1, 501, "A")),
                                                              platform::Value(5)})},
                      PassCase{"ListWithANestedList",
                               platform::Value(platform::List{platform::Value(entry(1, 501, "A")),
                                                              platform::Value(platform::List{})})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refresh, AnEmptyListIsAListOfDictionaries)
{
    sim.windowServer.lists[platform::windowlist::onScreenOnly] = platform::Value(platform::List{});
    completeList({entry(2, 502, "B")});
    manager.refreshWindows(true, true);
    EXPECT_EQ(listed(), Numbers{2});
}

TEST_F(Refresh, WindowsWithoutAPictureKeepTheirPlaces)
{
    onScreenList({entry(1, 501, "A"), entry(2, 502, "B"), entry(3, 503, "C"), entry(4, 504, "D")});
    // Two ways to have no picture: a null image stored for window 2, and no image stored at all
    // for window 3.
    sim.windowServer.images[2] = nullptr;
    sim.windowServer.images.erase(3);
    manager.refreshWindows(false, true);
    // Pictures come after the list, so without this step the thumbnails of windows 1 and 4 would
    // still be null too.
    takePicturesLeft();
    EXPECT_EQ(listed(), (Numbers{1, 2, 3, 4}));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{0, 1, 2, 3}));
    const auto& w = manager.windows.get();
    EXPECT_NE(w[0].thumbnail, nullptr);
    EXPECT_EQ(w[1].thumbnail, nullptr);
    EXPECT_EQ(w[2].thumbnail, nullptr);
    EXPECT_NE(w[3].thumbnail, nullptr);
}

TEST_F(Refresh, ReadsTheClockOncePerRefresh)
{
    onScreenList({entry(1, 501, "A"), entry(2, 502, "B"), entry(3, 503, "C")});
    manager.refreshWindows(false, true);
    EXPECT_EQ(sim.clock.reads(), 1);
    // With both lists gone the passes find nothing, yet the count must still go from 1 to 2.
    sim.windowServer.lists.clear();
    manager.refreshWindows(true, true);
    EXPECT_EQ(sim.clock.reads(), 2) << "also when nothing is listed";
}

// Counts what observers hear during one refresh.
class Notifications : public WindowsFixture {
protected:
    void SetUp() override
    {
        will = manager.objectWillChange().connect([this] { ++willChange; });
        w = manager.windows.subscribe([this](const std::vector<WindowInfo>& v) { windowValues.push_back(v.size()); });
        s = manager.selectedIndex.subscribe([this](const std::int64_t& v) { indexValues.push_back(v); });
        // Whatever arrives while subscribing is dropped, so the vectors hold only what later
        // assignments deliver.
        windowValues.clear();
        indexValues.clear();
    }

    // Gives windows 1 to n, each owned by its own process from 501 up; n of 0 makes an empty list.
    void listOf(int n)
    {
        std::vector<platform::Dict> entries;
        for (int i = 1; i <= n; ++i)
            entries.push_back(entry(static_cast<std::uint32_t>(i), 500 + i, "W"));
        onScreenList(entries);
    }

    int willChange = 0;
    std::vector<std::size_t> windowValues;
    std::vector<std::int64_t> indexValues;
    // Declared after the counters, so these are destroyed first and the callbacks never outlive
    // the members they write to.
    platform::Subscription will, w, s;
};

TEST_F(Notifications, OneAssignmentOfWindowsPerRefreshEvenWhenUnchanged)
{
    listOf(3);
    manager.refreshWindows(false, true);
    manager.refreshWindows(false, true);
    EXPECT_EQ(windowValues, (std::vector<std::size_t>{3, 3}));
    // Two refreshes give two signals, one for each assignment of the list; an assignment of the
    // index would add another.
    EXPECT_EQ(willChange, 2);
    EXPECT_TRUE(indexValues.empty()) << "index 0 still points into the list";
}

TEST_F(Notifications, SelectionStaysWhileItPointsIntoTheNewList)
{
    manager.selectedIndex = 3;
    // Setting the index above is itself announced, so both records are reset before the refresh
    // under test. The single signal expected below then belongs to the list.
    indexValues.clear();
    willChange = 0;
    listOf(5);
    manager.refreshWindows(false, true);
    EXPECT_EQ(manager.selectedIndex.get(), 3);
    EXPECT_TRUE(indexValues.empty());
    EXPECT_EQ(willChange, 1);
}

struct ResetCase {
    const char* name;
    int windows;
    // Index set before the refresh. In each case it is equal to or above the new window count, so
    // it points at no window.
    std::int64_t selected;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class SelectionReset : public Notifications, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(SelectionReset, GoesBackToZeroAfterTheListIsPublished)
{
    manager.selectedIndex = GetParam().selected;
    indexValues.clear();
    listOf(GetParam().windows);
    std::vector<std::string> order;
    // Both observers write to one log, which gives the order between the two properties: the list
    // is announced first, then the index that has to fit it.
    auto a = manager.windows.onDidSet([&](const auto&) { order.push_back("windows"); });
    auto b = manager.selectedIndex.onDidSet([&](const auto&) { order.push_back("selectedIndex"); });

    manager.refreshWindows(false, true);
    EXPECT_EQ(manager.selectedIndex.get(), 0);
    // Exactly one assignment of 0 is expected. With an empty list even index 0 points at nothing,
    // so EmptyListAtZero hears a 0 although the value does not change.
    EXPECT_EQ(indexValues, std::vector<std::int64_t>{0});
    EXPECT_EQ(order, (std::vector<std::string>{"windows", "selectedIndex"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionReset,
                         ::testing::Values(ResetCase{"ThreeOfThree", 3, 3}, ResetCase{"FourOfThree", 3, 4},
                                           ResetCase{"EmptyList", 0, 1}, ResetCase{"EmptyListAtZero", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
