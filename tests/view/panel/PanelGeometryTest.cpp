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
    std::vector<QRect> monitors;  // root coordinates, primary first
    std::size_t main;
    QRect expected;               // worked out in root coordinates
};

// The screen frames as the X backend reports them: relative to the primary
// monitor's bottom-left, y upward.
std::vector<platform::Rect> screenFrames(const std::vector<QRect>& monitors)
{
    const QRect p = monitors.front();
    std::vector<platform::Rect> frames;
    for (const QRect& m : monitors)
        frames.push_back({double(m.x() - p.x()), double(p.height() - (m.y() - p.y()) - m.height()),
                          double(m.width()), double(m.height())});
    return frames;
}

TEST(PanelGeometry, LandsCentredOnTheMainMonitorInRootCoordinates)
{
    const LayoutCase cases[] = {
        // centre (720, 450): panel centre y 350, top 240.
        {"single monitor", {{0, 0, 1440, 900}}, 0, QRect(144, 240, 1152, 220)},
        // the primary on the right, the main one left of it at the root's origin.
        {"left of the primary", {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 1, QRect(360, 330, 1200, 220)},
        {"on a primary away from the root origin", {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 0,
         QRect(2280, 330, 1200, 220)},
        // centre y 600 of a monitor above the primary: panel centre 500.
        {"above the primary", {{0, 1200, 1920, 1080}, {0, 0, 1920, 1200}}, 1, QRect(360, 390, 1200, 220)},
        // centre y 1440 below a 900 high primary: panel centre 1340.
        {"below a shorter primary", {{0, 0, 1440, 900}, {0, 900, 1920, 1080}}, 1, QRect(360, 1230, 1200, 220)},
        // centre (640, 720) of a taller monitor left of the primary.
        {"taller monitor left of the primary", {{1280, 0, 1920, 1080}, {0, 0, 1280, 1440}}, 1,
         QRect(128, 510, 1024, 220)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = screenFrames(c.monitors);
        QList<QRect> qtScreens(c.monitors.rbegin(), c.monitors.rend());  // Qt's order is its own
        const auto origin = panelgeometry::primaryOrigin(frames, qtScreens);
        ASSERT_TRUE(origin);
        EXPECT_EQ(*origin, c.monitors.front().topLeft());
        const QRect got = panelgeometry::toGlobal(panelgeometry::contentRect(frames[c.main]), frames, frames[c.main],
                                                  *origin);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PanelGeometry, PrimaryOriginOnlyWhenEveryScreenFits)
{
    const auto frames = screenFrames({{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}});
    EXPECT_FALSE(panelgeometry::primaryOrigin(frames, {QRect(0, 0, 1920, 1080)}));
    EXPECT_FALSE(panelgeometry::primaryOrigin(frames, {QRect(0, 0, 800, 600)}));
    EXPECT_FALSE(panelgeometry::primaryOrigin({}, {QRect(0, 0, 800, 600)}));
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
