// The panel on a real X desktop: shown over real windows without taking the
// focus, listed nowhere, shaped or translucent as the compositor allows, and
// a click on a card raises that window.
#include "tests/e2e/support/XSession.h"

#include <xcb/shape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

using namespace std::chrono_literals;

namespace {

// Carries the driver's first "panel ..." line from parseReport through showPanel to the tests.
// Positions are root coordinates in pixels, and window is the X id that the tests use to query the
// server themselves.
struct PanelReport {
    xcb_window_t window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int cards = 0;
    int selected = 0;
    int firstFrameMs = 0;
};

// Searches the whole output, so text the driver's libraries print before the line does no harm.
// Yields nullopt until the line has appeared, which lets showPanel poll with it.
std::optional<PanelReport> parseReport(const std::string& output)
{
    // Static, so the pattern is compiled once although showPanel parses on each poll. Position and
    // selection may be negative, the sizes and the card count may not. What follows
    // first-frame-ms, such as refresh-ms, is ignored.
    static const std::regex line(
        R"(panel (\d+) (-?\d+) (-?\d+) (\d+) (\d+) cards=(\d+) selected=(-?\d+) first-frame-ms=(\d+))");
    std::smatch m;
    if (!std::regex_search(output, m, line))
        return std::nullopt;
    return PanelReport{static_cast<xcb_window_t>(std::stoul(m[1])), std::stoi(m[2]), std::stoi(m[3]),
                       std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]), std::stoi(m[8])};
}

bool contains(const std::vector<xcb_window_t>& list, xcb_window_t w)
{
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Viewable means that the window and all its ancestors are mapped. A window that no longer exists
// gives an error and so a null reply, which counts as not viewable; the click test relies on this
// once the panel is gone.
bool isViewable(e2e::XSession& session, xcb_window_t window)
{
    auto* reply = xcb_get_window_attributes_reply(session.connection(),
                                                  xcb_get_window_attributes(session.connection(), window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

bool hasBoundingShape(e2e::XSession& session, xcb_window_t window)
{
    auto* reply = xcb_shape_query_extents_reply(session.connection(),
                                                xcb_shape_query_extents(session.connection(), window), nullptr);
    const bool shaped = reply && reply->bounding_shaped;
    std::free(reply);
    return shaped;
}

std::string artifact(const std::string& name)
{
    std::filesystem::create_directories(QUORVEX_ARTIFACT_DIR);
    return std::string(QUORVEX_ARTIFACT_DIR) + "/" + name;
}

class PanelOnX : public ::testing::Test {
protected:
    // Leaves two managed windows with "first" active and "second" behind it. The tests build on
    // this order: the panel preselects card 1, and card 1 is "second".
    void SetUp() override
    {
        terms_.push_back(session.spawn({"xterm", "-title", "first", "-geometry", "90x30+40+40", "-e", "sleep", "120"}));
        terms_.push_back(session.spawn({"xterm", "-title", "second", "-geometry", "70x20+520+300", "-e", "sleep", "120"}));
        ASSERT_TRUE(e2e::XSession::waitFor(
            [&] { return session.findClient("XTerm", "first") && session.findClient("XTerm", "second"); }));
        first = *session.findClient("XTerm", "first");
        second = *session.findClient("XTerm", "second");
        session.activate(first);
        // activate() gives up silently after its own timeout, so the result is asserted here
        // before a test relies on it.
        ASSERT_TRUE(e2e::XSession::waitFor([&] { return session.activeWindow() == first; }));
    }

    // Starts the driver and waits until its panel is on screen, faded in.
    std::optional<PanelReport> showPanel(const std::vector<std::string>& extraArgs = {})
    {
        std::vector<std::string> argv{QUORVEX_PANEL_DRIVER};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        // Makes Qt use its X11 platform plugin, whatever platform the surrounding environment
        // would select.
        driver_ = session.spawn(argv, {"QT_QPA_PLATFORM=xcb"});
        std::optional<PanelReport> report;
        // Also stops when the driver exits, so a crash at start is reported at once and not after
        // the full 30 seconds.
        e2e::XSession::waitFor([&] { return (report = parseReport(driver_.output())).has_value() || !driver_.running(); },
                               30s);
        if (!report)
            ADD_FAILURE() << "driver said:\n" << driver_.output();
        return report;
    }

    // Focus and activity stay with the application the user was in.
    void expectFocusUntouched(const PanelReport& panel)
    {
        // The first check reads what the window manager announces on the root window, the second
        // asks the X server where keys really go. A panel could take one without the other.
        EXPECT_EQ(session.activeWindow(), first);
        EXPECT_EQ(session.focusedWindow(), first);
        EXPECT_NE(session.focusedWindow(), panel.window);
    }

    // Declared before the processes, so it is destroyed after them: driver and terminals are ended
    // while their X server and home directory still exist.
    e2e::XSession session;
    xcb_window_t first = 0;
    xcb_window_t second = 0;
    std::vector<e2e::Process> terms_;
    e2e::Process driver_;
};

TEST_F(PanelOnX, ShownWithoutFocusListedNowhereAndShapedWithoutACompositor)
{
    auto panel = showPanel();
    ASSERT_TRUE(panel);
    std::printf("first frame %d ms after showPanel (software scene graph)\n", panel->firstFrameMs);

    EXPECT_TRUE(isViewable(session, panel->window));
    EXPECT_EQ(panel->cards, 2);
    // Index 0 is the front-most window, so the switcher starts on the one behind it.
    EXPECT_EQ(panel->selected, 1);
    // 1280 x 800 screen: 1024 wide, centred, its centre 100 above the middle.
    EXPECT_EQ(panel->x, 128);
    // Half of the 800 high screen, less the offset of 100, less half the panel's height of 220,
    // gives 190. Likewise x is (1280 - 1024) / 2 = 128.
    EXPECT_EQ(panel->y, 400 - 100 - 110);
    EXPECT_EQ(panel->width, 1024);
    EXPECT_EQ(panel->height, 220);

    expectFocusUntouched(*panel);
    EXPECT_FALSE(contains(session.clientList(), panel->window));
    EXPECT_FALSE(contains(session.clientListStacking(), panel->window));
    // In EWMH this value means that the window is on all desktops.
    EXPECT_EQ(session.cardinal(panel->window, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
    const auto states = session.atomList(panel->window, "_NET_WM_STATE");
    EXPECT_TRUE(contains(states, session.atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_TRUE(contains(states, session.atom("_NET_WM_STATE_SKIP_PAGER")));
    EXPECT_EQ(session.wmClass(panel->window), "Quorvex");
    EXPECT_TRUE(hasBoundingShape(session, panel->window)) << "rounded by a shape mask";

    // Typing still reaches the application underneath.
    EXPECT_TRUE(session.keyboardGrabbable());
    EXPECT_TRUE(session.screenshot(artifact("panel.png")));
    // Repeated because the keyboard grab and the screenshot came in between, and the focus must
    // still be where it was.
    expectFocusUntouched(*panel);
}

TEST_F(PanelOnX, TranslucentAndUnshapedUnderACompositor)
{
    // The empty configuration keeps a user's or system's picom settings out of the test.
    auto picom = session.spawn({"picom", "--backend", "xrender", "--config", "/dev/null"});
    // A compositing manager for screen 0 owns this selection. The driver may start only after
    // that, since the panel is expected to come up unshaped because a compositor is there.
    ASSERT_TRUE(e2e::XSession::waitFor([&] {
        auto* reply = xcb_get_selection_owner_reply(
            session.connection(), xcb_get_selection_owner(session.connection(), session.atom("_NET_WM_CM_S0")),
            nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return owned;
    })) << picom.output();

    auto panel = showPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(isViewable(session, panel->window));
    EXPECT_FALSE(hasBoundingShape(session, panel->window)) << "the compositor blends the corners away";
    expectFocusUntouched(*panel);
    EXPECT_FALSE(contains(session.clientList(), panel->window));
    EXPECT_TRUE(session.screenshot(artifact("panel-picom.png")));
}

TEST_F(PanelOnX, ClickOnACardRaisesItsWindowAndRemovesThePanel)
{
    auto panel = showPanel();
    ASSERT_TRUE(panel);
    // The click below is computed for this layout. With the panel at 128, 190 it lands at 128 + 24
    // + 236 + 110 = 498 across and 190 + 110 = 300 down, half way down the panel.
    ASSERT_EQ(panel->cards, 2);
    // Card 1 (the window behind the front-most) sits 24 + 236 in from the left.
    session.click(panel->x + 24 + 236 + 110, panel->y + 110);
    ASSERT_TRUE(e2e::XSession::waitFor([&] { return driver_.output().find("closed") != std::string::npos; }))
        << driver_.output();
    // Raising is a request that the window manager carries out in its own time, so the new active
    // window is awaited, not read once.
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.activeWindow() == second; }));
    EXPECT_FALSE(isViewable(session, panel->window));
}

} // namespace
