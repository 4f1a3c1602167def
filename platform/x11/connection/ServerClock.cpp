// Server time from the timestamp of a property change we cause.
#include "platform/x11/connection/ServerClock.h"

#include "platform/x11/connection/EventPump.h"
#include "platform/x11/connection/RoundTrips.h"

#include <chrono>
#include <poll.h>

namespace platform::x11 {

namespace {
// The longest that now() waits for an answer before it falls back on estimate().
constexpr int kWaitMilliseconds = 4;
} // namespace

ServerClock::ServerClock(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property, EventPump& events,
                         RoundTrips& roundTrips)
    : conn_(connection), events_(events), roundTrips_(roundTrips), property_(property)
{
    // Without a connection there is no window and no handler; now() and ask() test for this too.
    if (!conn_)
        return;
    window_ = xcb_generate_id(conn_);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped, so it never shows. Selecting property changes at creation means that even the
    // first ask() is reported back.
    xcb_create_window(conn_, 0, window_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    // The pump keeps this handler and its pointer to the clock, so no events may be pumped once
    // the clock is destroyed.
    events_.onOwnProperty(property_, [this](const xcb_generic_event_t& e) { onEvent(e); });
}

ServerClock::~ServerClock()
{
    if (conn_ && !xcb_connection_has_error(conn_))
        xcb_destroy_window(conn_, window_);
}

void ServerClock::onEvent(const xcb_generic_event_t& event)
{
    const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    // The pump sorts by property alone, so a change of the same property on another window also
    // arrives here.
    if (p.window != window_)
        return;
    last_ = p.time;
    lastAt_ = std::chrono::steady_clock::now();
    answered_ = true;
}

xcb_timestamp_t ServerClock::estimate() const
{
    if (last_ == XCB_CURRENT_TIME)
        return XCB_CURRENT_TIME;
    const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastAt_);
    // With a last answer of 5000 and 120 ms gone by since, this gives 5120. The sum is unsigned
    // and wraps at 32 bits, as server time does.
    return last_ + static_cast<xcb_timestamp_t>(gone.count());
}

void ServerClock::ask()
{
    if (!conn_ || asked_)
        return;
    answered_ = false;
    asked_ = true;
    // Appending zero bytes leaves the property as it was, yet the server still sends a
    // PropertyNotify carrying its time.
    xcb_change_property(conn_, XCB_PROP_MODE_APPEND, window_, property_, XCB_ATOM_STRING, 8, 0, nullptr);
}

xcb_timestamp_t ServerClock::now()
{
    if (!conn_ || xcb_connection_has_error(conn_))
        return XCB_CURRENT_TIME;
    ask();
    // Cleared here so that the next ask() sends a new question instead of relying on this one.
    asked_ = false;
    // Polling for events does not send buffered requests; without the flush the question could sit
    // here for the whole wait.
    xcb_flush(conn_);
    events_.pump();
    if (answered_)
        return last_;
    roundTrips_.count();
    // A keyboard session may be waiting on this: a busy server costs the
    // exactness of the time, never a frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    while (!answered_) {
        // Events are read before sleeping because libxcb may already hold the answer in its own
        // queue, where poll() on the socket would not see it.
        events_.pump();
        if (answered_ || xcb_connection_has_error(conn_))
            break;
        // Rounded down to whole milliseconds: 3.7 ms left sleeps for 3, and 0.6 ms left ends the
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    return answered_ ? last_ : estimate();
}

} // namespace platform::x11
