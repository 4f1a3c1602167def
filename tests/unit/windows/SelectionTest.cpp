// Moving the highlight through the list, wrapping at both ends.
#include "tests/unit/windows/WindowsFixture.h"

namespace {

class Selection : public WindowsFixture {
protected:
    // Assigns the list directly instead of refreshing, so no reset to zero takes place and a test
    // can then set a start index outside the list.
    void withWindows(int n)
    {
        std::vector<WindowInfo> list;
        for (int i = 0; i < n; ++i)
            list.push_back(WindowInfo{i, static_cast<std::uint32_t>(i + 1), 501, "Editor", "W", {0, 0, 200, 200},
                                      true, platform::sim::makePicture(4, 4)});
        manager.windows = list;
    }
    // Call this after the list and the start index are set; otherwise those assignments would be
    // counted as well.
    void listen()
    {
        s = manager.selectedIndex.subscribe([this](const std::int64_t& v) { heard.push_back(v); });
        will = manager.objectWillChange().connect([this] { ++willChange; });
        heard.clear();
    }

    std::vector<std::int64_t> heard;
    int willChange = 0;
    platform::Subscription s, will;
};

struct StepCase {
    const char* name;
    int windows;
    std::int64_t from;
    bool forward;
    std::int64_t to;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class SelectionStep : public Selection, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SelectionStep, MovesAndWraps)
{
    const StepCase& c = GetParam();
    withWindows(c.windows);
    manager.selectedIndex = c.from;
    listen();
    if (c.forward)
        manager.selectNext();
    else
        manager.selectPrevious();
    EXPECT_EQ(manager.selectedIndex.get(), c.to);
    EXPECT_EQ(heard, std::vector<std::int64_t>{c.to}) << "one assignment, also of an unchanged value";
    EXPECT_EQ(willChange, 1);
}

// The expected index is the start plus or minus one, brought into 0 to count minus 1. From 3 of 3,
// next gives 4, which wraps to 1. From -1, previous gives -2, which wraps to 1. From -5, next
// gives -4, where the C++ remainder by 3 is -1, so a further 3 is needed to reach 2.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionStep,
                         ::testing::Values(StepCase{"NextFromMiddle", 3, 1, true, 2},
                                           StepCase{"NextFromLastWraps", 3, 2, true, 0},
                                           StepCase{"PreviousFromMiddle", 3, 1, false, 0},
                                           StepCase{"PreviousFromFirstWraps", 3, 0, false, 2},
                                           StepCase{"NextWithOneWindow", 1, 0, true, 0},
                                           StepCase{"PreviousWithOneWindow", 1, 0, false, 0},
                                           StepCase{"NextFromBeyondTheEnd", 3, 3, true, 1},
                                           StepCase{"PreviousFromBelowZero", 3, -1, false, 1},
                                           // Never lands outside the list, whatever it was given.
                                           StepCase{"NextFromFarBelowZero", 3, -5, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Selection, EmptyListChangesNothingAndTellsNoOne)
{
    // With no windows there is no count to wrap by, so both moves must return before assigning.
    // Even this index outside the list is left as it is.
    manager.selectedIndex = 2;
    listen();
    manager.selectNext();
    manager.selectPrevious();
    EXPECT_EQ(manager.selectedIndex.get(), 2);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(willChange, 0);
}

} // namespace
