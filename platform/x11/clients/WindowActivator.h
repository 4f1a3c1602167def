// Raising a client through the window manager: to its desktop first when it
// lies on another, then the EWMH activation request a pager would send.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>

namespace platform::x11 {

class X11Connection;

class WindowActivator {
public:
    explicit WindowActivator(X11Connection& conn) : conn_(conn) {}

    // False when the window does not exist. Asks and returns; the window
    // manager acts on its own time.
    bool activate(xcb_window_t window, std::int32_t ownerPID);

    // Whether a window of `pid` was just asked to come forward, so that the
    // process needs no second request.
    bool recentlyActivated(std::int32_t pid) const;

private:
    void send(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2);

    X11Connection& conn_;
    std::int32_t lastPID_ = 0;
    std::chrono::steady_clock::time_point lastAt_{};
};

} // namespace platform::x11
