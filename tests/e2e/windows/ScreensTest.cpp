// Screens from RandR monitors: primary first, in bottom-left coordinates,
// and the main screen following the focused window.
#include "tests/e2e/windows/WindowsFixture.h"

namespace key = platform::windowkey;
using namespace std::chrono_literals;

namespace e2e {
namespace {

class Screens : public WindowsFixture {
protected:
    static SessionOptions wide()
    {
        SessionOptions options;
        options.width = 1600;
        options.height = 900;
        return options;
    }
    void SetUp() override { start(wide()); }

    void setMonitor(const std::string& name, const std::string& geometry, const std::string& outputs)
    {
        Process p = session().spawn({"xrandr", "--setmonitor", name, geometry, outputs});
        const auto status = p.wait(10s);
        ASSERT_TRUE(status && *status == 0) << p.output();
    }
};

// A tall monitor on the left at the root's origin, a shorter one on its right.
TEST_F(Screens, MonitorsArePrimaryFirstInBottomLeftCoordinates)
{
    struct Case {
        std::string name;
        std::string leftName;
        std::string rightName;
        std::vector<platform::Rect> expected;
    };
    const std::vector<Case> cases{
        // Relative to the right-hand primary: the left one reaches 300 below its bottom.
        {"right is primary", "LEFT", "*RIGHT", {{0, 0, 800, 600}, {-800, -300, 800, 900}}},
        // No primary: the monitor at the origin stands in for it.
        {"no primary", "LEFT", "RIGHT", {{0, 0, 800, 900}, {800, 300, 800, 600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(wide());
        setMonitor(c.leftName, "800/200x900/225+0+0", "screen");
        setMonitor(c.rightName, "800/200x600/150+800+0", "none");
        EXPECT_EQ(services().windowServer().screens(), c.expected);
    }
}

TEST_F(Screens, WindowsOnTheSecondMonitorAndTheMainScreen)
{
    setMonitor("LEFT", "800/200x900/225+0+0", "screen");
    setMonitor("*RIGHT", "800/200x600/150+800+0", "none");
    const auto screens = services().windowServer().screens();
    ASSERT_EQ(screens.size(), 2u);

    Client onLeft = spawnStock({"xterm", "-title", "left", "-geometry", "40x10+100+100", "-e", "sleep", "60"}, "XTerm", "left");
    Client onRight = spawnStock({"xterm", "-title", "right", "-geometry", "40x10+900+100", "-e", "sleep", "60"}, "XTerm", "right");

    const platform::List list = windowList(platform::windowlist::all);
    const platform::Dict* left = entryFor(list, onLeft.window);
    const platform::Dict* right = entryFor(list, onRight.window);
    ASSERT_TRUE(left && right);
    const auto l = bounds(*left);
    const auto r = bounds(*right);
    ASSERT_TRUE(l && r);
    // Window-list coordinates start at the primary's top-left corner.
    EXPECT_LT(l->x + l->width, 0.0);
    EXPECT_GE(r->x, 0.0);
    // Flipped as a screen test flips them, only the right window meets the primary.
    const double primaryHeight = screens[0].height;
    auto asScreenRect = [&](const platform::Rect& b) {
        return platform::Rect{b.x, primaryHeight - b.y - b.height, b.width, b.height};
    };
    EXPECT_FALSE(asScreenRect(*l).intersects(screens[0]));
    EXPECT_TRUE(asScreenRect(*l).intersects(screens[1]));
    EXPECT_TRUE(asScreenRect(*r).intersects(screens[0]));

    session().activate(onLeft.window);
    EXPECT_EQ(services().windowServer().mainScreen(), screens[1]);
    session().activate(onRight.window);
    EXPECT_EQ(services().windowServer().mainScreen(), screens[0]);
}

} // namespace
} // namespace e2e
