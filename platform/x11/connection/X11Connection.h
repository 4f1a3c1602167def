// The window services' own X connection: atoms, extension versions, a small
// window of ours, and the event pump that keeps the services' caches true.
#pragma once

#include "platform/x11/connection/Atoms.h"

#include <xcb/xcb.h>
#include <xcb/render.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class QSocketNotifier;

namespace platform::x11 {

struct Extensions {
    bool composite = false;   // 0.2 or later: named window pixmaps
    bool render = false;      // 0.6 or later: transforms and filters
    bool randrMonitors = false; // 1.5 or later
    bool res = false;         // 1.2 or later: client PIDs
    bool shm = false;
    bool xinput2 = false;
};

class X11Connection {
public:
    using EventListener = std::function<void(const xcb_generic_event_t&)>;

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

    // Handles every event already received; listeners run in order of
    // registration. Called by the socket notifier and at each service entry.
    void pump();
    // pump() for callers that ask many times in a row, such as once per
    // window of a refresh: what libxcb holds is handled every time, the
    // socket read (a system call) at most once per quarter millisecond.
    void catchUp();
    void addEventListener(EventListener listener);
    // Counts events of other programs' doing: cached knowledge taken at an
    // older count may be out of date.
    std::uint64_t epoch() const { return epoch_; }

    // The server's time now, for requests that must carry a real timestamp.
    xcb_timestamp_t serverTime();
    // Sends the question serverTime() waits for, so that other requests can
    // share its round trip; serverTime() then asks no more.
    void askServerTime();

    // Follows property and structure changes of another program's window,
    // once per window for as long as it exists.
    void watch(xcb_window_t window);
    // The sequence number of the latest failed request (0: none yet).
    // Requests of one batch failed when it reaches the batch's first one.
    std::uint32_t lastErrorSequence() const { return lastErrorSequence_; }

    // Round trips made so far (each wait for the replies of one batch).
    std::uint64_t roundTrips() const { return roundTrips_; }
    void countRoundTrip() { ++roundTrips_; }

private:
    // Handles events while `next` hands them out: from the socket or only
    // from what libxcb already holds.
    void drain(xcb_generic_event_t* (*next)(xcb_connection_t*));
    void queryExtensions();
    void queryRenderFormats();
    void dispatch(const xcb_generic_event_t& event);

    xcb_connection_t* conn_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t ownWindow_ = XCB_WINDOW_NONE;
    bool nativeImageOrder_ = true;
    Atoms atoms_;
    Extensions extensions_;
    std::uint8_t xinputOpcode_ = 0;
    std::vector<std::pair<xcb_visualid_t, xcb_render_pictformat_t>> visualFormats_;
    std::vector<std::pair<xcb_render_pictformat_t, bool>> formatAlpha_;
    xcb_render_pictformat_t argb32_ = 0;
    xcb_render_pictformat_t rgb24_ = 0;
    std::vector<EventListener> listeners_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unordered_set<xcb_window_t> watched_;
    std::uint32_t lastErrorSequence_ = 0;
    std::uint64_t epoch_ = 0;
    std::uint64_t roundTrips_ = 0;
    bool pumping_ = false;
    std::chrono::steady_clock::time_point lastRead_{};
    bool sawTimestamp_ = false;
    bool askedTime_ = false;
    xcb_timestamp_t lastTimestamp_ = XCB_CURRENT_TIME;
};

} // namespace platform::x11
