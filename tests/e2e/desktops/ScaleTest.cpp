// The strip at scale 2 (Xft.dpi 192 or QT_SCALE_FACTOR=2), on one monitor and
// on two: as wide as 0.8 of the monitor in points, centred on the monitor of
// the focused window, wholly on it, with every card's highlight on screen.
#include "tests/e2e/desktops/DesktopSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace e2e {
namespace {

struct ScaleCase {
    const char* name;
    bool xftDpi;   // else QT_SCALE_FACTOR
    int monitors;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class Scale : public ::testing::TestWithParam<ScaleCase> {};

// Screenshots go where QUORVEX_SCREENSHOTS says, to be looked at; else they
// go with the session.
std::string screenshotPath(XSession& x, const std::string& name)
{
    const char* dir = std::getenv("QUORVEX_SCREENSHOTS");
    const fs::path folder = dir && *dir ? fs::path(dir) : fs::path(x.home());
    fs::create_directories(folder);
    return (folder / (name + ".png")).string();
}

TEST_P(Scale, StripCentredOnTheFocusedWindowsMonitor)
{
    const ScaleCase& c = GetParam();
    SessionOptions options;
    options.width = 1920 * c.monitors;
    options.height = 1080;
    DesktopSession d(windowManagerCases().front(), options);
    XSession& x = d.x();

    if (c.monitors == 2) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"xrandr", "--setmonitor", "LEFT", "1920/500x1080/300+0+0", "screen"},
              std::vector<std::string>{"xrandr", "--setmonitor", "*RIGHT", "1920/500x1080/300+1920+0", "none"}}) {
            Process p = x.spawn(args);
            ASSERT_EQ(p.wait(10s), std::optional<int>(0)) << p.output();
        }
    }
    std::vector<std::string> env;
    if (c.xftDpi) {
        const std::string resources = x.home() + "/Xresources";
        std::ofstream(resources) << "Xft.dpi: 192\n";
        Process p = x.spawn({"xrdb", "-nocpp", "-merge", resources});
        ASSERT_EQ(p.wait(10s), std::optional<int>(0)) << p.output();
    } else {
        env.push_back("QT_SCALE_FACTOR=2");
    }
    ASSERT_TRUE(d.launch("Command", env)) << d.quorvex().output();

    // The monitor the strip belongs on: the right one when there are two.
    const int monitorX = c.monitors == 2 ? 1920 : 0;
    std::vector<xcb_window_t> windows;
    for (const char* title : {"a", "b", "c", "d", "e", "f"}) {
        windows.push_back(d.openTerminal(title, "60x15+" + std::to_string(monitorX + 200) + "+200"));
        ASSERT_TRUE(windows.back());
        x.activate(windows.back());
    }
    ASSERT_TRUE(d.focusLandsOn(windows.back()));

    d.keys({"+Super_L", "Tab"});
    std::optional<Rect> panel;
    ASSERT_TRUE(XSession::waitFor([&] { return (panel = d.panel()).has_value(); }, 5s)) << d.quorvex().output();
    // 1920 x 1080 device pixels are 960 x 540 points: the strip is 768 x 220
    // points, 1536 x 440 pixels, its centre 100 points above the middle.
    EXPECT_NEAR(panel->width, 1536, 2);
    EXPECT_NEAR(panel->height, 440, 2);
    EXPECT_NEAR(panel->x, monitorX + 192, 2);
    EXPECT_NEAR(panel->y, 120, 2);
    // Five Tabs reach the last card; the strip keeps it in view.
    d.keys({"Tab", "Tab", "Tab", "Tab"});
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(x.screenshot(screenshotPath(x, std::string("scale2-") + (c.xftDpi ? "xftdpi-" : "qtscale-")
                                                + std::to_string(c.monitors) + "monitors")));
    d.keys({"-Super_L"});
    EXPECT_TRUE(d.focusLandsOn(windows.front())) << "the sixth card, five Tabs on";
}

INSTANTIATE_TEST_SUITE_P(Cases, Scale,
                         ::testing::Values(ScaleCase{"XftDpi192OneMonitor", true, 1},
                                           ScaleCase{"QtScaleFactor2OneMonitor", false, 1},
                                           ScaleCase{"XftDpi192TwoMonitors", true, 2},
                                           ScaleCase{"QtScaleFactor2TwoMonitors", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
