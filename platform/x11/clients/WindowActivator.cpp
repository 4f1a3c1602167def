// EWMH desktop switches and activation requests.
#include "platform/x11/clients/WindowActivator.h"

#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

namespace platform::x11 {

namespace {
// How long a raise counts as the answer to the front-process request that follows it.
constexpr auto kRaiseCoversFrontRequest = std::chrono::seconds(2);
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;
} // namespace

void WindowActivator::send(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    xcb_send_event(conn_.get(), 0, conn_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

bool WindowActivator::activate(xcb_window_t window, std::int32_t ownerPID)
{
    if (!conn_.ok() || window == XCB_WINDOW_NONE)
        return false;
    xcb_connection_t* c = conn_.get();
    const Atoms& atoms = conn_.atoms();
    // The server's time comes back with the answers below, in one round trip.
    conn_.clock().ask();
    auto windowDesktop = xcb_get_property(c, 0, window, atoms.netWmDesktop, XCB_ATOM_CARDINAL, 0, 1);
    auto current = xcb_get_property(c, 0, conn_.root(), atoms.netCurrentDesktop, XCB_ATOM_CARDINAL, 0, 1);
    auto active = xcb_get_property(c, 0, conn_.root(), atoms.netActiveWindow, XCB_ATOM_WINDOW, 0, 1);
    conn_.roundTrips().count();
    auto desktopReply = takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, windowDesktop);
    const Property currentDesktop(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, current));
    const Property activeWindow(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, active));
    // Asking about a window that is gone fails. The time asked for is still
    // taken, so that no later request carries it.
    if (!desktopReply) {
        conn_.clock().now();
        return false;
    }
    const Property desktop(std::move(desktopReply));

    const xcb_timestamp_t now = conn_.clock().now();
    std::uint32_t target = 0;
    std::uint32_t shown = 0;
    // Some window managers only mark a window on another desktop as wanting
    // attention; going there first makes the activation a plain one.
    if (desktop.first(target, XCB_ATOM_CARDINAL) && target != kAllDesktops
        && currentDesktop.first(shown, XCB_ATOM_CARDINAL) && target != shown)
        send(conn_.root(), atoms.netCurrentDesktop, target, now, 0);
    std::uint32_t previouslyActive = XCB_WINDOW_NONE;
    activeWindow.first(previouslyActive);
    send(window, atoms.netActiveWindow, kSourcePager, now, previouslyActive);
    xcb_flush(c);
    lastPID_ = ownerPID;
    lastAt_ = std::chrono::steady_clock::now();
    return true;
}

bool WindowActivator::recentlyActivated(std::int32_t pid) const
{
    return pid > 0 && pid == lastPID_ && std::chrono::steady_clock::now() - lastAt_ < kRaiseCoversFrontRequest;
}

} // namespace platform::x11
