// The window services' own X connection: the server's set-up, atoms,
// extension versions and picture formats, and the parts that run on it
// (event pump, failed requests, watched windows, server clock).
#pragma once

#include "platform/x11/connection/Atoms.h"
#include "platform/x11/connection/EventPump.h"
#include "platform/x11/connection/FailedRequests.h"
#include "platform/x11/connection/RoundTrips.h"
#include "platform/x11/connection/ServerClock.h"
#include "platform/x11/connection/WatchRegistry.h"

#include <xcb/xcb.h>
#include <xcb/render.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::x11 {

struct Extensions {
    bool composite = false;   // 0.2 or later: named window pixmaps
    bool render = false;      // 0.6 or later: transforms and filters
    bool randrMonitors = false; // 1.5 or later
    bool res = false;         // 1.2 or later: client PIDs
    bool shm = false;
    bool xinput2 = false;     // 2.1 or later
    bool xfixes = false;      // 1.0 or later: selection owner notification
    std::uint8_t xfixesFirstEvent = 0;
};

class X11Connection {
public:
    // Connects to `display` (the environment's DISPLAY when empty). A failed
    // connection is an object too: ok() is false and every service built on
    // it answers "nothing".
    explicit X11Connection(const std::string& display = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool ok() const;
    xcb_connection_t* get() const { return conn_; }
    xcb_window_t root() const { return root_; }
    const xcb_screen_t* screen() const { return screen_; }
    int screenNumber() const { return screenNumber_; }
    const Atoms& atoms() const { return atoms_; }
    const Extensions& extensions() const { return extensions_; }
    // The bits that vary within one client's resource IDs.
    std::uint32_t resourceIdMask() const;
    // Whether the server's image byte order matches ours.
    bool nativeImageOrder() const { return nativeImageOrder_; }
    // Bits per pixel of images of `depth`, 0 when the server has no such format.
    int bitsPerPixel(int depth) const;

    // Render picture formats, looked up once.
    xcb_render_pictformat_t formatForVisual(xcb_visualid_t visual) const;
    xcb_render_pictformat_t argb32Format() const { return argb32_; }
    xcb_render_pictformat_t rgb24Format() const { return rgb24_; }
    bool formatHasAlpha(xcb_render_pictformat_t format) const;

    EventPump& events() { return *events_; }
    const FailedRequests& failures() const { return failures_; }
    WatchRegistry& watches() { return *watches_; }
    ServerClock& clock() { return *clock_; }
    RoundTrips& roundTrips() { return roundTrips_; }

private:
    bool open(const std::string& display);
    void queryExtensions();
    void queryRenderFormats();

    xcb_connection_t* conn_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    bool nativeImageOrder_ = true;
    Atoms atoms_;
    Extensions extensions_;
    std::vector<std::pair<xcb_visualid_t, xcb_render_pictformat_t>> visualFormats_;
    std::vector<std::pair<xcb_render_pictformat_t, bool>> formatAlpha_;
    xcb_render_pictformat_t argb32_ = 0;
    xcb_render_pictformat_t rgb24_ = 0;
    RoundTrips roundTrips_;
    FailedRequests failures_;
    std::unique_ptr<EventPump> events_;
    std::unique_ptr<WatchRegistry> watches_;
    std::unique_ptr<ServerClock> clock_;
};

} // namespace platform::x11
