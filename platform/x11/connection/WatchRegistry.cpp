// Event selection on other programs' windows, forgotten when they go.
#include "platform/x11/connection/WatchRegistry.h"

#include "platform/x11/connection/EventPump.h"

namespace platform::x11 {

WatchRegistry::WatchRegistry(xcb_connection_t* connection, EventPump& events) : conn_(connection), events_(events)
{
    events.on(XCB_DESTROY_NOTIFY, [this](const xcb_generic_event_t& e) {
        watched_.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window);
    });
    events.onError([this](const xcb_generic_event_t& e) {
        onError(reinterpret_cast<const xcb_generic_error_t&>(e).full_sequence);
    });
}

void WatchRegistry::watch(xcb_window_t window)
{
    if (!conn_ || window == XCB_WINDOW_NONE || !watched_.insert(window).second)
        return;
    settle(events_.lastSequence());
    // Visibility tells when a client can be pictured from the screen.
    const std::uint32_t mask =
        XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const auto cookie = xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &mask);
    unconfirmed_[cookie.sequence] = window;
}

void WatchRegistry::onError(std::uint32_t failed)
{
    if (auto it = unconfirmed_.find(failed); it != unconfirmed_.end()) {
        watched_.erase(it->second);
        unconfirmed_.erase(it);
    }
}

void WatchRegistry::settle(std::uint32_t sequence)
{
    // The server answers in order: an event sent after a request ran comes
    // after that request's error, if it had one. Checked as new watches
    // come, so the record stays as small as the watches still unanswered.
    unconfirmed_.erase(unconfirmed_.begin(), unconfirmed_.lower_bound(sequence));
}

} // namespace platform::x11
