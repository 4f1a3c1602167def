// Keeps a readable picture of every managed client.
//
// With a compositor running (a _NET_WM_CM_Sn owner) the desktop is redirected
// already, and each client is redirected too: its live pixmap is named while
// it is mapped, and a card-sized copy of its last frame is kept once it is
// unmapped (minimized, other desktop). Clients are redirected one by one
// rather than only through their frames: window managers may unmap the
// client before its frame (openbox does while it animates a minimize), and
// then the frame's pixels no longer hold the client.
//
// Without a compositor no client is kept redirected (every window would then
// draw off screen and be copied, and fullscreen ones lose page flipping):
// a client's picture is taken from the screen while it is fully visible, and
// the card-sized copy is what the services show once it is covered or gone
// from the screen. Fullscreen clients are never redirected in either mode.
#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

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
    // A compositing manager runs, as last seen.
    bool compositing() const { return compositing_; }

    struct Source {
        xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
        int width = 0;
        int height = 0;
        xcb_render_pictformat_t format = 0;
        bool alpha = false;
        // Already card-sized: read as it is.
        bool cardSized = false;
    };
    // The best picture of `client` there is: live while it is mapped and
    // redirected (when `allowLive`); else its last frame, first taken afresh
    // from the screen when `fromScreen` and it is fully visible as last
    // known; none when it was never seen.
    std::optional<Source> source(xcb_window_t client, bool allowLive = true, bool fromScreen = false);
    // Whether `pixmap` still stands for `client` (no failure came back for it).
    bool holds(xcb_window_t client, xcb_pixmap_t pixmap) const;
    // The client's size as last reported, when known.
    std::optional<std::pair<int, int>> size(xcb_window_t client) const;

    // The clients now fully visible, from a look at the whole desktop; the
    // others are covered, off screen or unmapped.
    void setFullyVisible(const std::vector<xcb_window_t>& clients);
    // Takes the picture of every fully visible client from the screen at
    // once: requests only, no wait.
    void takeVisiblePictures();

private:
    struct Client {
        int width = 0;
        int height = 0;
        bool viewable = false;
        // Nothing covers it and it lies within the screen, as last known.
        bool unobscured = false;
        bool fullscreen = false;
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
        // Whether the server keeps its pixels for us.
        bool redirected = false;
    };

    // Starts following the clients of the window manager's list that are
    // new to us, and notices a compositor coming or going.
    void discoverClients();
    void meet(xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes,
              const xcb_get_geometry_reply_t& geometry, bool fullscreen);
    bool isFullscreen(const xcb_get_property_reply_t* state) const;
    // Redirected exactly when a compositor runs, the client is not
    // fullscreen and it fits in a pixmap.
    bool wantsRedirection(const Client& client) const;
    void applyPolicy(xcb_window_t window, Client& client);
    // The events each handler below is for, from the connection's table.
    void listen();
    void followCompositor();
    void setCompositing(bool compositing);
    void onError(std::uint32_t sequence);
    void onMap(const xcb_map_notify_event_t& e);
    void onUnmap(const xcb_unmap_notify_event_t& e);
    void onConfigure(const xcb_configure_notify_event_t& e);
    void onDestroy(const xcb_destroy_notify_event_t& e);
    void onVisibility(const xcb_visibility_notify_event_t& e);
    // The client a structure event is about, when it came through the client's own selection.
    Client* ownClient(xcb_window_t event, xcb_window_t window);
    void readState(xcb_window_t window, Client& client);
    void name(xcb_window_t window, Client& client);
    void redirectWhenItFits(xcb_window_t window, Client& client);
    // A card-sized copy of `drawable` (width x height) becomes the client's last frame.
    void drawSnapshot(Client& client, xcb_drawable_t drawable, bool isWindow, int width, int height);
    void keepLastFrame(Client& client);
    // From the screen, when nothing covers it.
    void takeFromScreen(xcb_window_t window, Client& client);
    void release(xcb_window_t window, Client& client, bool windowExists);

    X11Connection& conn_;
    Downscaler& downscaler_;
    bool active_ = false;
    bool compositing_ = false;
    xcb_atom_t compositorSelection_ = XCB_ATOM_NONE;
    std::unordered_map<xcb_window_t, Client> clients_;
    // Owns the timers of pictures taken a moment after a client came into full view.
    std::unique_ptr<QObject> timers_;
};

} // namespace platform::x11
