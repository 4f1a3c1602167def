// Following _NET_ACTIVE_WINDOW without waiting in the event handler.
#include "platform/x11/clients/FocusHistory.h"

#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <xcb/xcbext.h>

#include <cstdlib>

namespace platform::x11 {

namespace {
// Windows long gone are forgotten now and then, so the map stays small.
constexpr std::size_t kForgetAbove = 4096;
} // namespace

FocusHistory::FocusHistory(X11Connection& conn) : conn_(conn)
{
    if (!conn_.ok())
        return;
    conn_.events().onProperty(conn_.atoms().netActiveWindow, [this](const xcb_generic_event_t& e) {
        if (reinterpret_cast<const xcb_property_notify_event_t&>(e).window == conn_.root())
            onActiveChanged();
    });
    // A window that goes leaves nothing behind.
    conn_.events().on(XCB_DESTROY_NOTIFY, [this](const xcb_generic_event_t& e) {
        activated_.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window);
    });
    ask();
    collect();
}

void FocusHistory::onActiveChanged()
{
    // Someone is switching windows: what follows is read as it comes, so
    // that each window used in turn is seen in turn.
    conn_.events().promptFor(std::chrono::seconds(1));
    // The event pump is not to wait here: the answer is taken when it has come.
    takeArrived();
    if (inFlight_)
        changedSinceAsked_ = true;
    else
        ask();
}

void FocusHistory::ask()
{
    inFlight_ = xcb_get_property(conn_.get(), 0, conn_.root(), conn_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 0, 1);
    changedSinceAsked_ = false;
    xcb_flush(conn_.get());
}

void FocusHistory::takeArrived()
{
    if (!inFlight_)
        return;
    xcb_get_property_reply_t* raw = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(conn_.get(), inFlight_->sequence, reinterpret_cast<void**>(&raw), &error))
        return;
    std::free(error);
    inFlight_.reset();
    const Property active{Reply<xcb_get_property_reply_t>(raw)};
    std::uint32_t window = XCB_WINDOW_NONE;
    // It reads none for a moment at every change of focus.
    if (active.first(window) && window != XCB_WINDOW_NONE)
        note(window);
    if (changedSinceAsked_)
        ask();
}

void FocusHistory::collect()
{
    // Most often answered long ago; at most two round trips when the active
    // window changed while a question was out.
    for (int i = 0; i < 2 && inFlight_; ++i) {
        conn_.roundTrips().count();
        const Property active(
            takeReply<xcb_get_property_reply_t>(conn_.get(), xcb_get_property_reply, *inFlight_));
        inFlight_.reset();
        std::uint32_t window = XCB_WINDOW_NONE;
        if (active.first(window) && window != XCB_WINDOW_NONE)
            note(window);
        if (changedSinceAsked_)
            ask();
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
