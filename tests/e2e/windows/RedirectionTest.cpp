// Which windows Quorvex keeps redirected: none without a compositor, so that
// every program draws on screen at full speed; each client under one, but
// never a fullscreen one, which would lose page flipping.
#include "tests/e2e/windows/WindowsFixture.h"

#include <xcb/composite.h>

#include <cstdlib>

namespace e2e {
namespace {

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

} // namespace
} // namespace e2e
