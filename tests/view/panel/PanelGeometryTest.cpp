// Panel size and placement from the main screen, and where that lands in X's
// top-left coordinates on single and multi-monitor layouts.
#include "Sources/SwitcherPanel/PanelGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform {

// Found by argument lookup when a comparison fails.
static std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

} // namespace platform

namespace {

struct ContentCase {
    const char* name;
    platform::Rect frame;
    platform::Rect expected;
};

TEST(PanelGeometry, ContentRectFromTheMainScreenFrame)
{
    const ContentCase cases[] = {
        {"laptop", {0, 0, 1440, 900}, {144, 440, 1152, 220}},
        {"wide screen hits the cap", {0, 0, 1920, 1080}, {360, 530, 1200, 220}},
        {"narrow screen", {0, 0, 1000, 800}, {100, 390, 800, 220}},
        {"frame left of the origin", {-1920, 0, 1920, 1080}, {-1560, 530, 1200, 220}},
        {"frame above the primary", {0, 1080, 1920, 1200}, {360, 1670, 1200, 220}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Rect got = panelgeometry::contentRect(c.frame);
        EXPECT_EQ(got, c.expected);
    }
}

struct LayoutCase {
    const char* name;
    std::vector<platform::Rect> screens;  // bottom-left origin, primary first
    std::size_t main;
    QRect expected;                       // worked out in X root coordinates
};

// Screen frames here are what the X backend reports for monitors whose root
// rectangles are given in the comments: y_screen = primaryHeight - (y_root + h).
TEST(PanelGeometry, LandsCentredOnTheMainMonitorInRootCoordinates)
{
    const LayoutCase cases[] = {
        // root (0,0,1440,900): centre y 450, panel centre 350, top 240.
        {"single monitor", {{0, 0, 1440, 900}}, 0, QRect(144, 240, 1152, 220)},
        // main root (-1920,0,1920,1080) beside the primary.
        {"left of the primary", {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}}, 1,
         QRect(-1560, 330, 1200, 220)},
        // main root (0,-1200,1920,1200): centre -600, panel centre -700.
        {"above the primary", {{0, 0, 1920, 1080}, {0, 1080, 1920, 1200}}, 1, QRect(360, -810, 1200, 220)},
        // main root (0,900,1920,1080), primary 900 high: centre 1440, panel centre 1340.
        {"below a shorter primary", {{0, 0, 1440, 900}, {0, -1080, 1920, 1080}}, 1,
         QRect(360, 1230, 1200, 220)},
        // primary root (1920,0,1920,1080); main root (0,0,1280,1440): centre 720, panel 620.
        {"taller monitor left of the primary", {{1920, 0, 1920, 1080}, {0, -360, 1280, 1440}}, 1,
         QRect(128, 510, 1024, 220)},
        {"on the primary when it is not at the root origin", {{1920, 0, 1920, 1080}, {0, -360, 1280, 1440}}, 0,
         QRect(2280, 330, 1200, 220)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Rect main = c.screens[c.main];
        const QRect got = panelgeometry::toGlobal(panelgeometry::contentRect(main), c.screens, main);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PanelGeometry, WithoutAScreenListTheMainScreenIsTheReference)
{
    const platform::Rect main{0, 0, 1440, 900};
    EXPECT_EQ(panelgeometry::toGlobal(panelgeometry::contentRect(main), {}, main), QRect(144, 240, 1152, 220));
}

TEST(PanelGeometry, FractionalWidthsKeepTheEdgesRounded)
{
    // 0.8 x 1366 = 1092.8 wide, left edge at 136.6.
    const platform::Rect main{0, 0, 1366, 768};
    const QRect got = panelgeometry::toGlobal(panelgeometry::contentRect(main), {main}, main);
    EXPECT_EQ(got, QRect(137, 174, 1092, 220));
}

} // namespace
