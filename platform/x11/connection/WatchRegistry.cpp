// Event selection on other programs' windows, forgotten when they go.
#include "platform/x11/connection/WatchRegistry.h"

#include "platform/x11/connection/EventPump.h"

namespace platform::x11 {

WatchRegistry::WatchRegistry(xcb_connection_t* connection, EventPump& events) : conn_(connection)
{
    events.addListener([this](const xcb_generic_event_t& e) { onEvent(e); });
}

void WatchRegistry::watch(xcb_window_t window)
{
    if (!conn_ || window == XCB_WINDOW_NONE || !watched_.insert(window).second)
        return;
    // Visibility tells when a client can be pictured from the screen.
    const std::uint32_t mask =
        XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const auto cookie = xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &mask);
    unconfirmed_[cookie.sequence] = window;
}

void WatchRegistry::onEvent(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_DESTROY_NOTIFY) {
        watched_.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
    } else if (type == 0) {
        const std::uint32_t failed = reinterpret_cast<const xcb_generic_error_t&>(event).full_sequence;
        if (auto it = unconfirmed_.find(failed); it != unconfirmed_.end()) {
            watched_.erase(it->second);
            unconfirmed_.erase(it);
        }
        return;
    }
    settle(event.full_sequence);
}

void WatchRegistry::settle(std::uint32_t sequence)
{
    // The server answers in order: an event sent after a request ran comes
    // after that request's error, if it had one.
    unconfirmed_.erase(unconfirmed_.begin(), unconfirmed_.lower_bound(sequence));
}

} // namespace platform::x11
