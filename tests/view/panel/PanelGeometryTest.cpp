// Panel size and placement from the main screen, and where that lands in X's
// top-left coordinates on single and multi-monitor layouts.
#include "Sources/SwitcherPanel/PanelGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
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
    std::vector<QRect> monitors;  // root coordinates in device pixels, primary first
    double ratio;                 // device pixels per point
    std::size_t main;
    QRect expected;               // the logical geometry Qt is given
};

// The screen frames as the X backend reports them: in points, relative to the
// primary monitor's bottom-left, y upward.
std::vector<platform::Rect> screenFrames(const std::vector<QRect>& monitors, double ratio)
{
    const QRect p = monitors.front();
    std::vector<platform::Rect> frames;
    for (const QRect& m : monitors)
        frames.push_back({(m.x() - p.x()) / ratio, (p.height() - (m.y() - p.y()) - m.height()) / ratio,
                          m.width() / ratio, m.height() / ratio});
    return frames;
}

// Qt's screens for those monitors: each keeps its device top-left and has
// its size in logical pixels.
QList<panelgeometry::QtScreen> qtScreensFor(const std::vector<QRect>& monitors, double ratio)
{
    QList<panelgeometry::QtScreen> screens;
    for (auto it = monitors.rbegin(); it != monitors.rend(); ++it)  // Qt's order is its own
        screens.append({QRect(it->topLeft(), QSize(int(std::lround(it->width() / ratio)),
                                                    int(std::lround(it->height() / ratio)))),
                        ratio});
    return screens;
}

TEST(PanelGeometry, LandsCentredOnTheMainMonitorAtAnyScale)
{
    const LayoutCase cases[] = {
        // centre (720, 450): panel centre y 350, top 240.
        {"single monitor", {{0, 0, 1440, 900}}, 1, 0, QRect(144, 240, 1152, 220)},
        // the primary on the right, the main one left of it at the root's origin.
        {"left of the primary", {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 1, 1, QRect(360, 330, 1200, 220)},
        {"on a primary away from the root origin", {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 1, 0,
         QRect(2280, 330, 1200, 220)},
        // centre y 600 of a monitor above the primary: panel centre 500.
        {"above the primary", {{0, 1200, 1920, 1080}, {0, 0, 1920, 1200}}, 1, 1, QRect(360, 390, 1200, 220)},
        // centre y 1440 below a 900 high primary: panel centre 1340.
        {"below a shorter primary", {{0, 0, 1440, 900}, {0, 900, 1920, 1080}}, 1, 1, QRect(360, 1230, 1200, 220)},
        // centre (640, 720) of a taller monitor left of the primary.
        {"taller monitor left of the primary", {{1280, 0, 1920, 1080}, {0, 0, 1280, 1440}}, 1, 1,
         QRect(128, 510, 1024, 220)},
        // 1920x1080 at 2 is 960x540 points: 768 wide, centre (480, 270), top 60.
        {"scale 2, one monitor", {{0, 0, 1920, 1080}}, 2, 0, QRect(96, 60, 768, 220)},
        // The right monitor starts at device x 1920, where Qt's screen starts too.
        {"scale 2, right of the primary", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 2, 1,
         QRect(1920 + 96, 60, 768, 220)},
        {"scale 2, primary on the right", {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 2, 0,
         QRect(1920 + 96, 60, 768, 220)},
        {"scale 2, left of the primary", {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 2, 1, QRect(96, 60, 768, 220)},
        // 2560x1440 at 1.5 is 1706.67x960 points: the cap, centre y 480, top 270.
        {"scale 1.5 below the primary", {{0, 0, 2560, 1440}, {0, 1440, 2560, 1440}}, 1.5, 1,
         QRect(253, 1440 + 270, 1200, 220)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = screenFrames(c.monitors, c.ratio);
        const auto qtScreens = qtScreensFor(c.monitors, c.ratio);
        const auto origin = panelgeometry::primaryOrigin(frames, c.ratio, qtScreens);
        ASSERT_TRUE(origin);
        EXPECT_EQ(*origin, c.monitors.front().topLeft());
        const QRect got = panelgeometry::toGlobal(panelgeometry::contentRect(frames[c.main]), frames, frames[c.main],
                                                  c.ratio, *origin, qtScreens);
        EXPECT_EQ(got, c.expected);
        // Wholly on the main monitor, in the logical pixels of its Qt screen.
        const QRect monitor = qtScreens[int(c.monitors.size() - 1 - c.main)].geometry;
        EXPECT_TRUE(monitor.contains(got)) << "monitor " << monitor.x() << "," << monitor.y() << " "
                                           << monitor.width() << "x" << monitor.height();
    }
}

TEST(PanelGeometry, PrimaryOriginOnlyWhenEveryScreenFits)
{
    const std::vector<QRect> two{{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}};
    const auto frames = screenFrames(two, 1);
    EXPECT_FALSE(panelgeometry::primaryOrigin(frames, 1, {{QRect(0, 0, 1920, 1080), 1}}));
    EXPECT_FALSE(panelgeometry::primaryOrigin(frames, 1, {{QRect(0, 0, 800, 600), 1}}));
    EXPECT_FALSE(panelgeometry::primaryOrigin({}, 1, {{QRect(0, 0, 800, 600), 1}}));
    // Device sizes never match logical ones: the fault that put every panel at 0,0.
    EXPECT_FALSE(panelgeometry::primaryOrigin(screenFrames(two, 2), 1, qtScreensFor(two, 2)));
    EXPECT_TRUE(panelgeometry::primaryOrigin(screenFrames(two, 2), 2, qtScreensFor(two, 2)));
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
