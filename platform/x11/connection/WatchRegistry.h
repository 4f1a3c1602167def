// The other programs' windows whose property, structure and visibility
// changes we follow: each selected once for as long as it exists.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <unordered_set>

namespace platform::x11 {

class EventPump;

class WatchRegistry {
public:
    // Null: watching does nothing.
    WatchRegistry(xcb_connection_t* connection, EventPump& events);

    void watch(xcb_window_t window);
    bool watching(xcb_window_t window) const { return watched_.contains(window); }

private:
    void onError(std::uint32_t failedSequence);
    // Drops the selections whose outcome is known by now.
    void settle(std::uint32_t sequence);

    xcb_connection_t* conn_;
    EventPump& events_;
    std::unordered_set<xcb_window_t> watched_;
    // Selections not yet known to have worked, by request number. A window
    // already gone fails its selection and sends no DestroyNotify; its
    // number, reused by the server for a later window, must be free to watch.
    std::map<std::uint32_t, xcb_window_t> unconfirmed_;
};

} // namespace platform::x11
