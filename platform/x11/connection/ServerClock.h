// The X server's current time, for requests that must carry a real
// timestamp: learned from a property change on a window of ours that nobody sees.
#pragma once

#include <xcb/xcb.h>

#include <chrono>

namespace platform::x11 {

class EventPump;
class RoundTrips;

class ServerClock {
public:
    // Null connection: the time is always XCB_CURRENT_TIME.
    ServerClock(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property, EventPump& events,
                RoundTrips& roundTrips);
    ~ServerClock();
    ServerClock(const ServerClock&) = delete;
    ServerClock& operator=(const ServerClock&) = delete;

    // The server's time now. Waits a few milliseconds at most for the
    // server's word; past that, the last time it gave plus the time gone by
    // since (no time at all, XCB_CURRENT_TIME, before it ever answered).
    xcb_timestamp_t now();
    // Sends the question now() waits for, so that other requests can share
    // its round trip; now() then asks no more.
    void ask();

private:
    void onEvent(const xcb_generic_event_t& event);
    xcb_timestamp_t estimate() const;

    xcb_connection_t* conn_;
    EventPump& events_;
    RoundTrips& roundTrips_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t property_;
    bool asked_ = false;
    bool answered_ = false;
    xcb_timestamp_t last_ = XCB_CURRENT_TIME;
    std::chrono::steady_clock::time_point lastAt_{};
};

} // namespace platform::x11
