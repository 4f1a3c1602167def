// Following _NET_ACTIVE_WINDOW without waiting in the event handler.
#include "platform/x11/clients/FocusHistory.h"

#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

namespace platform::x11 {

namespace {
// Windows long gone are forgotten now and then, so the map stays small.
constexpr std::size_t kForgetAbove = 4096;
} // namespace

FocusHistory::FocusHistory(X11Connection& conn) : conn_(conn)
{
    if (!conn_.ok())
        return;
    conn_.events().addListener([this](const xcb_generic_event_t& e) { onEvent(e); });
    ask();
    collect();
}

void FocusHistory::onEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (e.window == conn_.root() && e.atom == conn_.atoms().netActiveWindow)
        ask(); // the answer is taken later: the event pump is not to wait here
}

void FocusHistory::ask()
{
    pending_.push_back(xcb_get_property(conn_.get(), 0, conn_.root(), conn_.atoms().netActiveWindow,
                                        XCB_ATOM_WINDOW, 0, 1));
    xcb_flush(conn_.get());
}

void FocusHistory::collect()
{
    if (pending_.empty())
        return;
    xcb_connection_t* c = conn_.get();
    // Asked as the changes came in; most answers are here already.
    conn_.roundTrips().count();
    while (!pending_.empty()) {
        const Property active(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, pending_.front()));
        pending_.pop_front();
        std::uint32_t window = XCB_WINDOW_NONE;
        // It reads none for a moment at every change of focus.
        if (active.first(window) && window != XCB_WINDOW_NONE)
            note(window);
    }
}

void FocusHistory::note(xcb_window_t window)
{
    if (activated_.size() > kForgetAbove) {
        // Keep the later half.
        const std::uint64_t cut = count_ - kForgetAbove / 2;
        std::erase_if(activated_, [cut](const auto& item) { return item.second < cut; });
    }
    activated_[window] = ++count_;
}

std::uint64_t FocusHistory::lastActivated(xcb_window_t window)
{
    collect();
    const auto it = activated_.find(window);
    return it == activated_.end() ? 0 : it->second;
}

} // namespace platform::x11
