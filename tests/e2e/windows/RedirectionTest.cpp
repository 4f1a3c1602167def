// Which windows Quorvex keeps redirected: none without a compositor, so that
// every program draws on screen at full speed; each client under one, but
// never a fullscreen one, which would lose page flipping.
#include "tests/e2e/windows/WindowsFixture.h"

#include <xcb/composite.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

using namespace std::chrono_literals;

using Redirection = WindowsFixture;

// Only a redirected window has a pixmap of its own to name.
bool redirected(XSession& session, xcb_window_t window)
{
    xcb_connection_t* c = session.connection();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap));
    const bool named = error == nullptr;
    std::free(error);
    if (named)
        xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return named;
}

bool compositorRuns(XSession& session)
{
    auto* reply = xcb_get_selection_owner_reply(
        session.connection(), xcb_get_selection_owner(session.connection(), session.atom("_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

void setFullscreen(XSession& session, xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = session.atom("_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = session.atom("_NET_WM_STATE_FULLSCREEN");
    message.data.data32[3] = 2; // a pager's request
    xcb_send_event(session.connection(), 0, session.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(session.connection());
}

TEST_F(Redirection, NoneWithoutACompositorEachClientUnderOneButNeverAFullscreenOne)
{
    Client before = spawnTestWindow({"--title=before", "--geometry=300x200+0+0"});
    ASSERT_TRUE(entryFor(windowList(platform::windowlist::all), before.window));
    ASSERT_TRUE(services().windowServer().createWindowImage(before.window));
    // A window mapped while Quorvex sits idle.
    Client idle = spawnTestWindow({"--title=idle", "--geometry=300x200+400+0"});
    ASSERT_TRUE(waitUntil([&] { return entryFor(windowList(platform::windowlist::all), idle.window) != nullptr; }));
    ASSERT_TRUE(services().windowServer().createWindowImage(idle.window));
    EXPECT_FALSE(redirected(session(), before.window));
    EXPECT_FALSE(redirected(session(), idle.window));

    auto picom = session().spawn({"picom", "--backend", "xrender", "--config", "/dev/null"});
    ASSERT_TRUE(XSession::waitFor([&] { return compositorRuns(session()); })) << picom.output();
    restartServices();
    Client composited = spawnTestWindow({"--title=composited", "--geometry=300x200+0+300"});
    ASSERT_TRUE(waitUntil([&] { return redirected(session(), composited.window); }));
    EXPECT_TRUE(redirected(session(), before.window));

    setFullscreen(session(), composited.window);
    EXPECT_TRUE(waitUntil([&] { return !redirected(session(), composited.window); }));
    EXPECT_TRUE(redirected(session(), before.window));
}

// A compositor starting or stopping while the services run is followed at
// once, not at the next change of the window list: under it every client is
// redirected, after it none stays so.
TEST_F(Redirection, FollowsACompositorStartingAndStopping)
{
    Client client = spawnTestWindow({"--title=steady", "--geometry=300x200+0+0"});
    ASSERT_TRUE(entryFor(windowList(platform::windowlist::all), client.window));
    ASSERT_FALSE(redirected(session(), client.window));

    auto picom = session().spawn({"picom", "--backend", "xrender", "--config", "/dev/null"});
    ASSERT_TRUE(XSession::waitFor([&] { return compositorRuns(session()); })) << picom.output();
    EXPECT_TRUE(waitUntil([&] { return redirected(session(), client.window); }));

    picom.kill(SIGTERM);
    ASSERT_TRUE(picom.wait(10s));
    ASSERT_TRUE(XSession::waitFor([&] { return !compositorRuns(session()); }));
    EXPECT_TRUE(waitUntil([&] { return !redirected(session(), client.window); }));
}

// Our test client, once the window manager manages it; nothing in this
// process looks at it meanwhile.
xcb_window_t mapTestWindow(XSession& session, std::vector<Process>& clients, const std::string& geometry)
{
    clients.push_back(session.spawn({QUORVEX_TESTWINDOW, "--title=test", "--geometry=" + geometry}));
    xcb_window_t window = XCB_WINDOW_NONE;
    EXPECT_TRUE(XSession::waitFor([&] {
        const std::string out = clients.back().output();
        const auto at = out.find("window 0x");
        if (at != std::string::npos)
            window = static_cast<xcb_window_t>(std::stoul(out.substr(at + 7), nullptr, 16));
        const auto managed = session.clientList();
        return window != XCB_WINDOW_NONE && std::find(managed.begin(), managed.end(), window) != managed.end();
    })) << clients.back().output();
    return window;
}

Process startQuorvex(XSession& session)
{
    Process quorvex = session.spawn({QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb"});
    EXPECT_TRUE(XSession::waitFor(
        [&] { return quorvex.output().find("[Quorvex] Event tap active") != std::string::npos; }, 20s))
        << quorvex.output();
    return quorvex;
}

// The program itself, sitting idle with no gesture: a window mapped meanwhile
// draws on screen. Under a compositor the same program does redirect a new
// window, so the first half cannot pass by Quorvex not seeing the window.
TEST(IdleQuorvex, LeavesANewWindowUnredirectedUnlessACompositorRuns)
{
    XSession session;
    std::vector<Process> clients;
    Process quorvex = startQuorvex(session);
    const xcb_window_t idle = mapTestWindow(session, clients, "300x200+100+100");
    // Long enough for the picture taken once it came into view (a few
    // hundred milliseconds after) and anything else an idle Quorvex does.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(redirected(session, idle));
    EXPECT_TRUE(quorvex.running()) << quorvex.output();
    quorvex.kill(SIGTERM);
    ASSERT_TRUE(quorvex.wait(10s));

    auto picom = session.spawn({"picom", "--backend", "xrender", "--config", "/dev/null"});
    ASSERT_TRUE(XSession::waitFor([&] { return compositorRuns(session); })) << picom.output();
    quorvex = startQuorvex(session);
    const xcb_window_t composited = mapTestWindow(session, clients, "300x200+500+100");
    EXPECT_TRUE(XSession::waitFor([&] { return redirected(session, composited); })) << quorvex.output();
    quorvex.kill(SIGTERM);
    EXPECT_TRUE(quorvex.wait(10s));
}

} // namespace
} // namespace e2e
