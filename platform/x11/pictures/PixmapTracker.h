// Keeps a readable picture of every managed client: its live composite
// pixmap while it is mapped, and a card-sized copy of its last frame once it
// is unmapped (minimized, other desktop).
//
// Clients are redirected one by one rather than only through their frames:
// window managers may unmap the client before its frame (openbox does while
// it animates a minimize), and then the frame's pixels no longer hold the
// client. A client's own pixmap keeps its last frame whatever the order.
#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace platform::x11 {

class Downscaler;
class X11Connection;

class PixmapTracker {
public:
    PixmapTracker(X11Connection& conn, Downscaler& downscaler);
    ~PixmapTracker();
    PixmapTracker(const PixmapTracker&) = delete;
    PixmapTracker& operator=(const PixmapTracker&) = delete;

    // Composite and Render are there.
    bool active() const { return active_; }

    struct Source {
        xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
        int width = 0;
        int height = 0;
        xcb_render_pictformat_t format = 0;
        bool alpha = false;
        // Already card-sized: read as it is.
        bool cardSized = false;
    };
    // The best picture of `client` there is: live while it is mapped, else
    // its last frame; none when it was never seen mapped.
    std::optional<Source> source(xcb_window_t client, bool allowLive = true);
    // Whether `pixmap` still stands for `client` (no failure came back for it).
    bool holds(xcb_window_t client, xcb_pixmap_t pixmap) const;
    // The client's size as last reported, when known.
    std::optional<std::pair<int, int>> size(xcb_window_t client) const;

private:
    struct Client {
        int width = 0;
        int height = 0;
        bool viewable = false;
        xcb_visualid_t visual = 0;
        xcb_pixmap_t live = XCB_PIXMAP_NONE;
        int liveWidth = 0;
        int liveHeight = 0;
        std::uint32_t liveSequence = 0;
        xcb_pixmap_t snapshot = XCB_PIXMAP_NONE;
        int snapshotWidth = 0;
        int snapshotHeight = 0;
        bool snapshotAlpha = false;
        std::uint32_t snapshotFirst = 0;
        std::uint32_t snapshotLast = 0;
        // Whether the server keeps its pixels for us (never when too big for a pixmap).
        bool redirected = false;
    };

    // Starts following the clients of the window manager's list that are new to us.
    void discoverClients();
    void onEvent(const xcb_generic_event_t& event);
    void onError(std::uint32_t sequence);
    void onProperty(const xcb_property_notify_event_t& e);
    void onMap(const xcb_map_notify_event_t& e);
    void onUnmap(const xcb_unmap_notify_event_t& e);
    void onConfigure(const xcb_configure_notify_event_t& e);
    void onDestroy(const xcb_destroy_notify_event_t& e);
    // The client a structure event is about, when it came through the client's own selection.
    Client* ownClient(xcb_window_t event, xcb_window_t window);
    void name(xcb_window_t window, Client& client);
    void redirectWhenItFits(xcb_window_t window, Client& client);
    void keepLastFrame(Client& client);
    void release(Client& client);

    X11Connection& conn_;
    Downscaler& downscaler_;
    bool active_ = false;
    std::unordered_map<xcb_window_t, Client> clients_;
};

} // namespace platform::x11
