// Which window-list entries become switcher windows: each filter step with its
// missing and mistyped values, in the order the steps run.
#include "tests/unit/windows/WindowsFixture.h"

#include <cmath>

namespace {

using Mutation = std::function<void(platform::Dict&)>;

// Each case makes one change to an entry that would otherwise be accepted, so a rejection points
// to the step that reads the changed key.
struct EntryCase {
    const char* name;
    Mutation mutate;
    bool listed;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

// The returned function keeps the pointer, not a copy of the text, so k must outlive it.
Mutation erase(const char* k)
{
    return [k](platform::Dict& d) { d.erase(k); };
}
Mutation put(const char* k, platform::Value v)
{
    return [k, v](platform::Dict& d) { d[k] = v; };
}
// Changes one value inside the nested bounds and leaves the rest. The entry must still hold a
// bounds dictionary when this runs, because the result of asDict is dereferenced without a test.
Mutation putBounds(const char* k, platform::Value v)
{
    return [k, v](platform::Dict& d) {
        platform::Dict b = *d[key::bounds].asDict();
        // A null value stands for removing the key, so this helper cannot store a null in the
        // bounds.
        if (v.isNull())
            b.erase(k);
        else
            b[k] = v;
        // b is a copy, so the entry changes only once it is written back.
        d[key::bounds] = platform::Value(b);
    };
}
// Replaces the whole bounds with an origin fixed at 10, 10, so that the extent is all that differs
// between the size cases.
Mutation size(double w, double h)
{
    return [w, h](platform::Dict& d) {
        d[key::bounds] = platform::Value(platform::Dict{{key::x, 10.0}, {key::y, 10.0}, {key::width, w},
                                                        {key::height, h}});
    };
}

class EntryFilter : public WindowsFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryFilter, AcceptsOrRejects)
{
    platform::Dict e = entry(7);
    provide({e}); // before mutating: the process and picture exist whatever the entry says
    GetParam().mutate(e);
    sim.windowServer.lists[platform::windowlist::onScreenOnly] = list({e});
    // The first pass alone decides, and other screens are allowed, so neither a second list nor
    // the window's position can affect the outcome.
    manager.refreshWindows(false, true);
    EXPECT_EQ(listed(), GetParam().listed ? Numbers{7} : Numbers{});
}

const platform::Value aString("x");

// Several values would pass if they were cut down instead of checked. The pid 4294967797 is 2^32 +
// 501 and would become the running process 501; layer 0.5 would become 0. Whole doubles such as
// 7.0 and 0.0 are accepted because nothing is lost. For size, 1 by 1 is enough, and a width of
// -300 passes while a zero or not-a-number extent does not.
INSTANTIATE_TEST_SUITE_P(
    Steps, EntryFilter,
    ::testing::Values(
        EntryCase{"WellFormed", [](platform::Dict&) {}, true},
        // window number: unsigned 32-bit
        EntryCase{"NumberMissing", erase(key::number), false},
        EntryCase{"NumberText", put(key::number, "7"), false},
        EntryCase{"NumberNegative", put(key::number, -7), false},
        EntryCase{"NumberAbove32Bits", put(key::number, 4294967296LL), false},
        EntryCase{"NumberWholeDouble", put(key::number, 7.0), true},
        EntryCase{"NumberFraction", put(key::number, 7.5), false},
        // owner pid: signed 32-bit
        EntryCase{"PidMissing", erase(key::ownerPID), false},
        EntryCase{"PidText", put(key::ownerPID, "501"), false},
        EntryCase{"PidAbove32Bits", put(key::ownerPID, 4294967797LL), false},
        // owner name: text
        EntryCase{"OwnerMissing", erase(key::ownerName), false},
        EntryCase{"OwnerNumber", put(key::ownerName, 3), false},
        // layer: integer, exactly 0
        EntryCase{"LayerMissing", erase(key::layer), false},
        EntryCase{"LayerText", put(key::layer, "0"), false},
        EntryCase{"LayerThree", put(key::layer, 3), false},
        EntryCase{"LayerMinusOne", put(key::layer, -1), false},
        EntryCase{"LayerFraction", put(key::layer, 0.5), false},
        EntryCase{"LayerZeroAsDouble", put(key::layer, 0.0), true},
        // bounds: a dictionary of numbers
        EntryCase{"BoundsMissing", erase(key::bounds), false},
        EntryCase{"BoundsText", put(key::bounds, aString), false},
        EntryCase{"BoundsList", put(key::bounds, platform::List{1.0, 2.0}), false},
        EntryCase{"BoundsWithATextValue", putBounds(key::x, "10"), false},
        EntryCase{"BoundsWithAnExtraTextValue", putBounds("Note", "x"), false},
        EntryCase{"BoundsIntegers", size(300, 300), true},
        EntryCase{"BoundsWithoutWidth", putBounds(key::width, platform::Value()), false},
        EntryCase{"BoundsWithoutXOrY",
                  [](platform::Dict& d) {
                      // Each putBounds call returns a function that is applied to d at once, so
                      // both keys are gone from the same entry. Unlike the width, neither of them
                      // is required.
                      putBounds(key::x, platform::Value())(d);
                      putBounds(key::y, platform::Value())(d);
                  },
                  true},
        // excluded owners: whole text, case-sensitive
        EntryCase{"OwnerQuorvex", put(key::ownerName, "Quorvex"), false},
        EntryCase{"OwnerDock", put(key::ownerName, "Dock"), false},
        EntryCase{"OwnerWindowServer", put(key::ownerName, "Window Server"), false},
        EntryCase{"OwnerSystemUIServer", put(key::ownerName, "SystemUIServer"), false},
        EntryCase{"OwnerControlCenter", put(key::ownerName, "Control Center"), false},
        EntryCase{"OwnerNotificationCenter", put(key::ownerName, "Notification Center"), false},
        EntryCase{"OwnerLowerCaseDock", put(key::ownerName, "dock"), true},
        EntryCase{"OwnerDockWithSpace", put(key::ownerName, "Dock "), true},
        // opacity: only a present number can reject
        EntryCase{"AlphaZero", put(key::alpha, 0.0), false},
        EntryCase{"AlphaIntegerZero", put(key::alpha, 0), false},
        EntryCase{"AlphaNegative", put(key::alpha, -0.5), false},
        EntryCase{"AlphaTiny", put(key::alpha, 0.01), true},
        EntryCase{"AlphaMissing", erase(key::alpha), true},
        EntryCase{"AlphaText", put(key::alpha, "0"), true},
        // size: any area at all; small tiles and short terminals are windows too
        EntryCase{"Size100x500", size(100, 500), true},
        EntryCase{"Size500x100", size(500, 100), true},
        EntryCase{"Size101x101", size(101, 101), true},
        EntryCase{"SizeOfAShortTerminal", size(190, 78), true},
        EntryCase{"Size1x1", size(1, 1), true},
        EntryCase{"SizeZero", size(0, 0), false},
        EntryCase{"SizeZeroWide", size(0, 500), false},
        EntryCase{"SizeZeroHigh", size(500, 0), false},
        EntryCase{"SizeNotANumber", size(std::nan(""), 500), false},
        EntryCase{"SizeNegativeExtent", size(-300, 300), true},
        // title and on-screen flag never reject
        EntryCase{"TitleMissing", erase(key::name), true},
        EntryCase{"TitleNumber", put(key::name, 12), true},
        EntryCase{"OnScreenMissing", erase(key::isOnScreen), true},
        EntryCase{"OnScreenNumber", put(key::isOnScreen, 1), true}),
    [](const auto& info) { return std::string(info.param.name); });

using WindowFilter = WindowsFixture;

TEST_F(WindowFilter, RecordCarriesTheEntryAsReadWithDefaultsForMissingOptionalKeys)
{
    platform::Dict full = entry(7, 501, "Mail", {12.5, -30, 640, 480});
    platform::Dict bare = entry(8, 502, "ignored");
    bare.erase(key::name);
    bare.erase(key::isOnScreen);
    // Optional keys of the wrong kind are read as if missing: the title true becomes empty text,
    // and the number 1 does not count as a true on-screen flag.
    platform::Dict wrongKinds = entry(9, 503, "ignored");
    wrongKinds[key::name] = platform::Value(true);
    wrongKinds[key::isOnScreen] = platform::Value(1);
    onScreenList({full, bare, wrongKinds});

    manager.refreshWindows(false, true);
    takePicturesLeft();
    const auto& w = manager.windows.get();
    // Stops the test here if a record is missing, since the lines below index all three.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].windowID, 7u);
    EXPECT_EQ(w[0].ownerPID, 501);
    EXPECT_EQ(w[0].ownerName, "Editor");
    EXPECT_EQ(w[0].windowName, "Mail");
    EXPECT_EQ(w[0].bounds, (platform::Rect{12.5, -30, 640, 480}));
    EXPECT_TRUE(w[0].isOnScreen);
    ASSERT_NE(w[0].thumbnail, nullptr);
    for (const auto& record : {w[1], w[2]}) {
        EXPECT_EQ(record.windowName, "") << record.windowID;
        EXPECT_FALSE(record.isOnScreen) << record.windowID;
    }
}

TEST_F(WindowFilter, NegativeExtentsAreKeptAsReported)
{
    // The record must keep this rectangle as it stands, not the equivalent one with a positive
    // width, {600, 100, 300, 400}.
    onScreenList({entry(7, 501, "Doc", {900, 100, -300, 400})});
    manager.refreshWindows(false, true);
    ASSERT_EQ(listed(), Numbers{7});
    EXPECT_EQ(manager.windows.get()[0].bounds, (platform::Rect{900, 100, -300, 400}));
}

// The regular-application test runs after the layer, owner, duplicate and
// opacity tests and before the area test, once per process and refresh.
TEST_F(WindowFilter, AsksForEachProcessOnceAndOnlyForEntriesThatGetThatFar)
{
    // Windows 1 to 3 each fail a step that runs before the process test and have owners of their
    // own, so a lookup of 601, 602 or 603 would show that the steps had changed order.
    platform::Dict layered = entry(1, 601);
    layered[key::layer] = platform::Value(3);
    platform::Dict excluded = entry(2, 602);
    excluded[key::ownerName] = platform::Value("Dock");
    platform::Dict transparent = entry(3, 603);
    transparent[key::alpha] = platform::Value(0.0);
    // A height of 0 fails the area test, which runs after the process test, so 604 is looked up
    // although its window is never listed.
    platform::Dict flat = entry(4, 604, "Flat", {0, 0, 50, 0});
    onScreenList({layered, excluded, transparent, flat, entry(5, 501, "A"), entry(6, 501, "B")});
    completeList({entry(7, 501, "C"), entry(5, 501, "A"), entry(8, 700, "D")});
    // 700 is running but is not a regular application, so window 8 costs a lookup and is then left
    // out.
    sim.applications.addProcess(700, platform::ActivationPolicy::accessory);

    manager.refreshWindows(true, true);
    // 501 owns windows 5, 6 and 7 over both passes and appears once, so the answer is shared
    // between the passes of one refresh.
    EXPECT_EQ(sim.applications.lookups, (std::vector<std::int32_t>{604, 501, 700}));
    EXPECT_EQ(listed(), (Numbers{5, 6, 7}));

    manager.refreshWindows(true, true);
    EXPECT_EQ(sim.applications.lookups, (std::vector<std::int32_t>{604, 501, 700, 604, 501, 700}))
        << "the answers are not kept across refreshes";
}

TEST_F(WindowFilter, OnlyRegularRunningApplicationsContribute)
{
    sim.applications.addProcess(601, platform::ActivationPolicy::accessory);
    sim.applications.addProcess(602, platform::ActivationPolicy::prohibited);
    sim.applications.addProcess(603);
    // 603 was added as a regular application and has then exited; being known is not enough, it
    // must still be running.
    sim.applications.exitProcess(603);
    // 604 never existed.
    onScreenList({entry(1, 601), entry(2, 601, "Other"), entry(3, 602), entry(4, 603), entry(5, 604), entry(6, 501)});
    // Removed after the list is set up, so that the lookup of 604 finds no process at all.
    sim.applications.processes.erase(604);

    manager.refreshWindows(false, true);
    EXPECT_EQ(listed(), Numbers{6});
    // Processes are asked about in the order their first windows appear. 601 owns windows 1 and 2
    // but is looked up once, so a refusal is remembered just like an acceptance.
    EXPECT_EQ(sim.applications.lookups, (std::vector<std::int32_t>{601, 602, 603, 604, 501}))
        << "a rejected process is not asked about again for its second window";
}

// A window turned away after its number was recorded stays away in the second
// pass; one turned away before that point gets another chance.
TEST_F(WindowFilter, WhatAnEarlierStepRecordedStaysRecorded)
{
    platform::Dict transparent = entry(7, 501, "Faded");
    transparent[key::alpha] = platform::Value(0.0);
    platform::Dict layered = entry(8, 501, "Layered");
    layered[key::layer] = platform::Value(3);
    // Window 10 in the second pass has the same process and title as this rejected window and is
    // still listed, so a refusal holds for the window number and not for the title.
    platform::Dict flat = entry(9, 501, "Same", {0, 0, 90, 0});
    onScreenList({transparent, layered, flat});
    // Windows 7 and 8 are well formed here. Only what the first pass recorded about their numbers
    // can make their outcomes differ.
    completeList({entry(7, 501, "Faded"), entry(8, 501, "Layered"), entry(10, 501, "Same")});

    manager.refreshWindows(true, true);
    EXPECT_EQ(listed(), (Numbers{8, 10})) << "7 and 9 were seen in the first pass; 8 was turned away before its number was recorded";
}

// The two kinds of rectangle use different vertical directions: screen frames measure y upward
// from the bottom, window bounds measure it downward from the top. The filter has to convert one
// before it can compare them.
struct ScreenCase {
    const char* name;
    std::vector<platform::Rect> screens;
    platform::Rect bounds; // window-list coordinates
    bool includeOtherScreens;
    bool listed;
    // Index into `screens` of the screen holding the focused window.
    std::size_t mainScreen = 0;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenFilter : public WindowsFixture, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenFilter, KeepsWindowsOverlappingTheScreenOfTheFocusedWindow)
{
    const ScreenCase& c = GetParam();
    // Frames and main index are set before the refresh, which compares the window with the screen
    // at that index, not simply with the first one.
    sim.windowServer.screenFrames = c.screens;
    sim.windowServer.mainScreenIndex = c.mainScreen;
    onScreenList({entry(7, 501, "Doc", c.bounds)});
    manager.refreshWindows(false, c.includeOtherScreens);
    EXPECT_EQ(listed(), c.listed ? Numbers{7} : Numbers{});
}

// Both displays stand on y 0, with tops at 1080 and 1024. They meet at x 1920, so a window
// starting exactly there shares an edge with the first display but no area.
const std::vector<platform::Rect> twoSideBySide{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
// The first listed screen need not sit at the origin (no primary display):
// this one spans y 200..1000 upward, and window-list y is flipped with its height.
const std::vector<platform::Rect> raisedFirst{{0, 200, 1000, 800}};

// A window's upward y is the first screen's height minus its y minus its height. On raisedFirst, y
// 0 and height 150 give 650 to 800, inside 200 to 1000, while y 700 gives -50 to 100, below it. In
// the last case 1080 - 0 - 40 is 1040, above the second display's top at 1024; using that
// display's own height would give 984 and wrongly keep the window. With no screens there is
// nothing to compare with, so the window stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenFilter,
    ::testing::Values(
        ScreenCase{"WhollyOnSecondDisplay", twoSideBySide, {2000, 100, 800, 600}, false, false},
        ScreenCase{"PartlyOnFirstDisplay", twoSideBySide, {1800, 100, 800, 600}, false, true},
        ScreenCase{"TouchingTheEdgeOnly", twoSideBySide, {1920, 100, 800, 600}, false, false},
        ScreenCase{"OtherScreensIncluded", twoSideBySide, {2000, 100, 800, 600}, true, true},
        ScreenCase{"NoScreensAtAll", {}, {5000, 5000, 800, 600}, false, true},
        ScreenCase{"FlippedTopLandsInside", raisedFirst, {100, 0, 400, 150}, false, true},
        ScreenCase{"FlippedBottomLandsBelow", raisedFirst, {100, 700, 400, 150}, false, false},
        ScreenCase{"FocusOnTheSecondDisplayListsItsWindows", twoSideBySide, {2000, 100, 800, 600}, false, true, 1},
        ScreenCase{"FocusOnTheSecondDisplayLeavesTheFirstOut", twoSideBySide, {100, 100, 800, 600}, false, false, 1},
        // The second display is 56 points lower than the first at its top:
        // a window in that gap is on neither, whichever screen is the main one.
        ScreenCase{"FlippedWithThePrimarysHeight", twoSideBySide, {2000, 0, 400, 40}, false, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct TitleCase {
    const char* name;
    // Repeating a number here means the same window reported twice, while repeating a title under
    // a new number means another window.
    std::vector<std::pair<std::uint32_t, std::string>> windows; // window number, title; all of process 501
    Numbers listed;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleRules : public WindowsFixture, public ::testing::WithParamInterface<TitleCase> {};

// Two terminal windows of one terminal server, two browser windows on one
// page: each is a window of its own the user may want to reach.
TEST_P(TitleRules, EveryWindowOnceWhateverItsTitle)
{
    std::vector<platform::Dict> entries;
    for (const auto& [number, title] : GetParam().windows)
        entries.push_back(entry(number, 501, title));
    onScreenList(entries);
    // The same entries go into both lists, so the second pass meets each window again and must add
    // none of them.
    completeList(entries);
    manager.refreshWindows(true, true);
    EXPECT_EQ(listed(), GetParam().listed);
}

// In SameWindowListedTwice number 1 occurs twice in each list, four times in all, and is listed
// once, so repeats are caught within a pass as well as between passes. Equal or empty titles never
// merge two windows, even within one process.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleRules,
    ::testing::Values(
        TitleCase{"SameTitleTwice", {{1, "Mail"}, {2, "Mail"}}, {1, 2}},
        TitleCase{"TitledThenUntitled", {{1, "Notes"}, {2, ""}}, {1, 2}},
        TitleCase{"TwoUntitled", {{1, ""}, {2, ""}}, {1, 2}},
        TitleCase{"SameWindowListedTwice", {{1, "Mail"}, {1, "Mail"}, {2, "Mail"}}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
