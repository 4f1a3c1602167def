// Raising the chosen window: finding its accessibility element, the raise,
// and fronting its application, in that order; and application icons.
#include "tests/unit/windows/WindowsFixture.h"

namespace {

using Events = std::vector<std::string>;

// What the log holds when no element could be raised: the process is looked up and brought
// forward, nothing else.
const Events fronted{"getProcessForPID 501", "setFrontProcess 501 options 1"};

// The full log of a successful activation, in the order it must happen: the element is raised and
// made main before its application comes to the front. The window's number and title do not
// appear, so tests tell elements apart by the name given here.
Events raised(const std::string& element)
{
    return {"AXRaise " + element, "AXMain " + element + " true", "getProcessForPID 501",
            "setFrontProcess 501 options 1"};
}

// Sets up one process, 501, whose accessibility elements each test adds itself. A test then
// activates a window record and reads from the event log which element was chosen for it.
class Activation : public WindowsFixture {
protected:
    void SetUp() override { sim.applications.addProcess(501); }

    // A record whose number is the test's choice and whose title and bounds match the usual
    // element unless changed. To test one way of matching, a test makes the others fail.
    static WindowInfo record(std::uint32_t number, const std::string& title = "Notes",
                             platform::Rect bounds = {100, 100, 800, 600})
    {
        return WindowInfo{0, number, 501, "Editor", title, bounds, true, platform::sim::makePicture(4, 4)};
    }

    // An element that only the fallback could choose: no number, nowhere, untitled.
    platform::sim::SimAXElementRef decoy(const std::string& name = "decoy")
    {
        return sim.accessibility.addWindow(501, name, std::nullopt, platform::Rect{5000, 5000, 10, 10}, "Decoy");
    }

    Events activate(const WindowInfo& w)
    {
        // Cleared right before the call, so the log holds the activation and nothing from the
        // setup.
        sim.events.clear();
        manager.activateWindow(w);
        return sim.events.entries;
    }
};

// Title and geometry are the same for both elements, so the number alone can decide. Both are
// asked for, so that merely taking the first one would not pass.
TEST_F(Activation, WindowNumberTellsApartTwinWindows)
{
    const platform::Rect same{100, 100, 800, 600};
    sim.accessibility.addWindow(501, "first", 11, same, "Notes");
    sim.accessibility.addWindow(501, "second", 12, same, "Notes");
    EXPECT_EQ(activate(record(12, "Notes", same)), raised("second"));
    EXPECT_EQ(activate(record(11, "Notes", same)), raised("first"));
}

// The unnumbered element stands first and fits by geometry and by title. It would win if each
// element were tried in every way before moving on to the next.
TEST_F(Activation, ElementsWithoutANumberArePassedOverByTheNumberPass)
{
    sim.accessibility.addWindow(501, "unnumbered", std::nullopt, platform::Rect{100, 100, 800, 600}, "Notes");
    sim.accessibility.addWindow(501, "numbered", 12);
    EXPECT_EQ(activate(record(12)), raised("numbered")) << "the number pass runs over all elements first";
}

TEST_F(Activation, PassesTakeNumberThenGeometryThenTitle)
{
    sim.accessibility.addWindow(501, "byTitle", std::nullopt, std::nullopt, "Notes");
    sim.accessibility.addWindow(501, "byGeometry", std::nullopt, platform::Rect{100, 100, 800, 600}, "Other");
    sim.accessibility.addWindow(501, "byNumber", 12, platform::Rect{0, 0, 1, 1}, "Other");
    // Record 12 fits all three elements in one way or another, and the number goes first.
    EXPECT_EQ(activate(record(12)), raised("byNumber"));
    // No element has the number 13, so geometry decides ahead of the title, though the element
    // matching by title comes first in the list.
    EXPECT_EQ(activate(record(13)), raised("byGeometry"));
    // With these bounds geometry fails too: byNumber shares the origin, but its width of 1 is 299
    // away from 300. That leaves the title.
    EXPECT_EQ(activate(record(13, "Notes", {0, 0, 300, 300})), raised("byTitle"));
}

struct GeometryCase {
    const char* name;
    platform::Rect element; // its position and size
    bool matches;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryMatch : public Activation, public ::testing::WithParamInterface<GeometryCase> {};

// The target has no number and another title, so geometry is its one chance. The decoy is added
// first and is what the fallback takes, so "decoy" in the result means that no pass matched.
TEST_P(GeometryMatch, AllFourDifferencesStrictlyBelowFive)
{
    decoy();
    sim.accessibility.addWindow(501, "target", std::nullopt, GetParam().element, "Elsewhere");
    EXPECT_EQ(activate(record(12, "Notes", {100, 100, 800, 600})), raised(GetParam().matches ? "target" : "decoy"));
}

// The limit is 5 in either direction and itself excluded. At x = 104.9 the difference is 4.9 and
// matches; at 105 or 95 it is 5 and does not. One side off is enough to refuse, even with the
// other three exact.
INSTANTIATE_TEST_SUITE_P(Cases, GeometryMatch,
                         ::testing::Values(GeometryCase{"Exact", {100, 100, 800, 600}, true},
                                           GeometryCase{"AllOffBy4_9", {104.9, 95.1, 804.9, 595.1}, true},
                                           GeometryCase{"XOffBy5", {105, 100, 800, 600}, false},
                                           GeometryCase{"XOffByMinus5", {95, 100, 800, 600}, false},
                                           GeometryCase{"YOffBy5", {100, 105, 800, 600}, false},
                                           GeometryCase{"WidthOffBy5", {100, 100, 805, 600}, false},
                                           GeometryCase{"HeightOffBy5", {100, 100, 800, 595}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds a change that makes the geometry of a matching element unreadable in one particular way.
struct BadGeometryCase {
    const char* name;
    std::function<void(platform::sim::SimAXElement&)> spoil;
};

void PrintTo(const BadGeometryCase& c, std::ostream* os) { *os << c.name; }

class UnreadableGeometry : public Activation, public ::testing::WithParamInterface<BadGeometryCase> {};

// Before it is spoiled, the target fits the record exactly. The record is untitled, so the title
// pass cannot rescue the element, and the choice falls to the decoy.
TEST_P(UnreadableGeometry, ElementIsPassedOver)
{
    decoy();
    auto target = sim.accessibility.addWindow(501, "target", std::nullopt, platform::Rect{100, 100, 800, 600});
    GetParam().spoil(*target);
    EXPECT_EQ(activate(record(12, "", {100, 100, 800, 600})), raised("decoy"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableGeometry,
    ::testing::Values(
        BadGeometryCase{"NoPosition", [](platform::sim::SimAXElement& e) { e.attributes.erase("AXPosition"); }},
        BadGeometryCase{"NoSize", [](platform::sim::SimAXElement& e) { e.attributes.erase("AXSize"); }},
        BadGeometryCase{"PositionFails",
                        [](platform::sim::SimAXElement& e) { e.errors["AXPosition"] = platform::axerror::cannotComplete; }},
        BadGeometryCase{"PositionIsText", [](platform::sim::SimAXElement& e) { e.attributes["AXPosition"] = "100,100"; }},
        BadGeometryCase{"PositionTaggedAsSize",
                        [](platform::sim::SimAXElement& e) {
                            // The numbers are the right ones and only the tag is wrong, so the
                            // case fails unless the tag is checked before the pair is used.
                            e.attributes["AXPosition"] = platform::AXGeometry{platform::axgeometry::size, 100, 100};
                        }},
        BadGeometryCase{"SizeTaggedAsPoint",
                        [](platform::sim::SimAXElement& e) {
                            // The same the other way round: 800 by 600 fits the record but is
                            // marked as a point.
                            e.attributes["AXSize"] = platform::AXGeometry{platform::axgeometry::point, 800, 600};
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

struct TitleCase {
    const char* name;
    std::string windowName;
    platform::Value elementTitle; // null: the element has none
    bool matches;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleMatch : public Activation, public ::testing::WithParamInterface<TitleCase> {};

// The target has neither number nor geometry, which leaves the title pass as its only way to be
// chosen ahead of the decoy.
TEST_P(TitleMatch, WholeTextCaseSensitive)
{
    decoy();
    auto target = sim.accessibility.addWindow(501, "target", std::nullopt);
    // A null title leaves the attribute out altogether, which differs from an attribute holding an
    // empty text.
    if (!GetParam().elementTitle.isNull())
        target->attributes["AXTitle"] = GetParam().elementTitle;
    EXPECT_EQ(activate(record(12, GetParam().windowName)), raised(GetParam().matches ? "target" : "decoy"));
}

// The comparison covers the whole text, so "Notes 2" does not match "Notes", and a value that is
// no text counts as no title. Two empty titles do not match either, or an untitled record would
// pick an arbitrary untitled element.
INSTANTIATE_TEST_SUITE_P(Cases, TitleMatch,
                         ::testing::Values(TitleCase{"Equal", "Notes", "Notes", true},
                                           TitleCase{"OtherCase", "Notes", "notes", false},
                                           TitleCase{"Prefix", "Notes", "Notes 2", false},
                                           TitleCase{"NotText", "Notes", platform::Value(5), false},
                                           TitleCase{"Missing", "Notes", platform::Value(), false},
                                           // An untitled record is never matched by title.
                                           TitleCase{"BothEmpty", "", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Activation, TitleFailureIsPassedOver)
{
    decoy();
    auto target = sim.accessibility.addWindow(501, "target", std::nullopt, std::nullopt, "Notes");
    // The title itself would match; the error on reading it is what rules the element out. It
    // costs that element its chance and does not stop the activation.
    target->errors["AXTitle"] = platform::axerror::failure;
    EXPECT_EQ(activate(record(12, "Notes")), raised("decoy"));
}

// With no match in any pass the first element is raised, so that some window of the right
// application still comes up.
TEST_F(Activation, UnmatchedWindowFallsBackToTheFirstElement)
{
    decoy("first");
    decoy("second");
    EXPECT_EQ(activate(record(12)), raised("first"));
}

struct NoWindowsCase {
    const char* name;
    std::function<void(platform::sim::SimAccessibility&)> setup;
};

void PrintTo(const NoWindowsCase& c, std::ostream* os) { *os << c.name; }

class NothingToRaise : public Activation, public ::testing::WithParamInterface<NoWindowsCase> {};

// When no usable list of elements can be had, the raise is left out, but the application must
// still come to the front.
TEST_P(NothingToRaise, OnlyTheApplicationIsBroughtForward)
{
    GetParam().setup(sim.accessibility);
    EXPECT_EQ(activate(record(12)), fronted);
    EXPECT_EQ(sim.applications.frontPID, 501);
}

// The cases with a window give it number 12, the one asked for, so it would be raised if the list
// were accepted. In the first case, naming apps[501] is enough to create an application with no
// windows.
INSTANTIATE_TEST_SUITE_P(
    Cases, NothingToRaise,
    ::testing::Values(
        NoWindowsCase{"EmptyWindowList", [](platform::sim::SimAccessibility& ax) { ax.apps[501]; }},
        NoWindowsCase{"NoAccessibilityTree", [](platform::sim::SimAccessibility&) {}},
        NoWindowsCase{"WindowsFail",
                      [](platform::sim::SimAccessibility& ax) {
                          ax.addWindow(501, "w", 12);
                          ax.apps[501].windowsError = platform::axerror::cannotComplete;
                      }},
        NoWindowsCase{"WindowsIsText",
                      [](platform::sim::SimAccessibility& ax) {
                          ax.addWindow(501, "w", 12);
                          ax.apps[501].windowsValue = platform::Value("windows");
                      }},
        NoWindowsCase{"WindowsIsNothing",
                      [](platform::sim::SimAccessibility& ax) {
                          ax.addWindow(501, "w", 12);
                          ax.apps[501].windowsValue = platform::Value();
                      }},
        NoWindowsCase{"WindowsListHoldsANonElement",
                      [](platform::sim::SimAccessibility& ax) {
                          auto w = ax.addWindow(501, "w", 12);
                          // The first entry is a valid element and would match. One entry of
                          // another type makes the whole list unusable, so the good element is not
                          // raised either.
                          ax.apps[501].windowsValue =
                              platform::Value(platform::List{platform::Value(platform::AXElementRef(w)), 5});
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// The element is still raised, but the lookup of the process finds nothing, so the log ends there
// and no application is made the front one.
TEST_F(Activation, ExitedProcessIsNotFronted)
{
    sim.accessibility.addWindow(501, "w", 12);
    sim.applications.exitProcess(501);
    EXPECT_EQ(activate(record(12)), (Events{"AXRaise w", "AXMain w true", "getProcessForPID 501"}));
    EXPECT_FALSE(sim.applications.frontPID.has_value());
}

// Gives the manager a list of two windows whose numbers, 1 and 2, lead to the elements w1 and w2.
class ActivateSelected : public Activation {
protected:
    void SetUp() override
    {
        Activation::SetUp();
        sim.accessibility.addWindow(501, "w1", 1);
        sim.accessibility.addWindow(501, "w2", 2);
        manager.windows = std::vector<WindowInfo>{record(1, "A"), record(2, "B")};
        // Leaves the log empty, so that a test can tell doing nothing from doing something.
        sim.events.clear();
    }
};

TEST_F(ActivateSelected, RaisesTheWindowAtTheSelection)
{
    // The selection counts from zero, so 1 is the second window.
    manager.selectedIndex = 1;
    manager.activateSelectedWindow();
    EXPECT_EQ(sim.events.entries, raised("w2"));
}

TEST_F(ActivateSelected, OutOfRangeDoesNothingAtAll)
{
    // Two windows make 0 and 1 the valid indexes: 2 is the first beyond the end. The index is
    // signed, so -1 has to be refused as well before it is used.
    for (std::int64_t index : {2, 3, -1}) {
        manager.selectedIndex = index;
        manager.activateSelectedWindow();
    }
    manager.windows = std::vector<WindowInfo>{};
    // In an empty list even 0 is out of range.
    manager.selectedIndex = 0;
    manager.activateSelectedWindow();
    EXPECT_TRUE(sim.events.entries.empty());
    // Refused before any work: not even the application's accessibility element has been created.
    EXPECT_TRUE(sim.accessibility.applicationsCreated.empty());
}

TEST_F(Activation, AppIconComesFromTheRunningApplicationEachTime)
{
    const auto icon = platform::sim::makePicture(32, 32);
    sim.applications.addProcess(501, platform::ActivationPolicy::regular, icon);
    // Running, but registered without an icon, which must give null just as an unknown process
    // does.
    sim.applications.addProcess(502, platform::ActivationPolicy::accessory);
    WindowInfo other = record(2);
    other.ownerPID = 502;
    WindowInfo stranger = record(3);
    stranger.ownerPID = 999;

    EXPECT_EQ(manager.getAppIcon(record(1)), icon);
    EXPECT_EQ(manager.getAppIcon(record(1)), icon);
    EXPECT_EQ(manager.getAppIcon(other), nullptr) << "no icon";
    EXPECT_EQ(manager.getAppIcon(stranger), nullptr) << "no such process";
    // The icon was handed out twice before, yet after the exit the answer is null: no earlier
    // result is kept.
    sim.applications.exitProcess(501);
    EXPECT_EQ(manager.getAppIcon(record(1)), nullptr) << "exited";
    // Five calls, five lookups in the same order. The repeated 501 at the start shows that the
    // second request asked again.
    EXPECT_EQ(sim.applications.lookups, (std::vector<std::int32_t>{501, 501, 502, 999, 501}));
}

} // namespace
