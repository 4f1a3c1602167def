// The X server's current time, for requests that must carry a real
// timestamp: learned from a property change on a window of ours that nobody sees.
#pragma once

#include <xcb/xcb.h>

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

    // The server's time now; waits for one round trip at most half a second.
    xcb_timestamp_t now();
    // Sends the question now() waits for, so that other requests can share
    // its round trip; now() then asks no more.
    void ask();

private:
    bool onEvent(const xcb_generic_event_t& event);

    xcb_connection_t* conn_;
    EventPump& events_;
    RoundTrips& roundTrips_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t property_;
    bool asked_ = false;
    bool answered_ = false;
    xcb_timestamp_t last_ = XCB_CURRENT_TIME;
};

} // namespace platform::x11
