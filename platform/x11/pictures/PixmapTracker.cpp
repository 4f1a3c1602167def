// Named composite pixmaps of the managed clients, kept current by structure events.
#include "platform/x11/pictures/PixmapTracker.h"

#include "platform/x11/pictures/CardSize.h"
#include "platform/x11/pictures/Downscaler.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <xcb/composite.h>

#include <algorithm>
#include <vector>

namespace platform::x11 {

namespace {
constexpr std::uint32_t kMaxClients = 4096;
// The largest pixmap side X servers allocate. Redirecting a bigger window
// makes the server fail to allocate its backing pixmap, and Xorg-based
// servers (Xvfb included) then crash: a client with a 40000-wide window
// would take the whole desktop down with us.
constexpr int kMaxPixmapSide = 32767;

bool fitsInAPixmap(int width, int height)
{
    return width <= kMaxPixmapSide && height <= kMaxPixmapSide;
}
} // namespace

PixmapTracker::PixmapTracker(X11Connection& conn, Downscaler& downscaler) : conn_(conn), downscaler_(downscaler)
{
    if (!conn_.ok() || !conn_.extensions().composite || !conn_.extensions().render)
        return;
    active_ = true;
    // Clients are redirected one by one, never the root's children at once,
    // so that a window too big for a pixmap is never redirected (see above).
    // Automatic redirection leaves the screen as it was; other programs may
    // redirect too, only a second manual redirector is refused.
    conn_.events().addListener([this](const xcb_generic_event_t& e) { onEvent(e); });
    discoverClients();
}

PixmapTracker::~PixmapTracker()
{
    if (!conn_.ok())
        return;
    for (auto& [window, client] : clients_)
        release(client);
    xcb_flush(conn_.get());
}

void PixmapTracker::discoverClients()
{
    xcb_connection_t* c = conn_.get();
    conn_.roundTrips().count();
    const Property list(takeReply<xcb_get_property_reply_t>(
        c, xcb_get_property_reply,
        xcb_get_property(c, 0, conn_.root(), conn_.atoms().netClientList, XCB_ATOM_WINDOW, 0, kMaxClients)));
    const auto listed = list.longs();
    std::vector<xcb_window_t> fresh;
    for (std::uint32_t w : listed) {
        if (w != XCB_WINDOW_NONE && !clients_.contains(w))
            fresh.push_back(w);
    }
    // A client the window manager let go of keeps no pixels with us; should
    // it come back, it is new again.
    if (list.exists()) {
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (std::find(listed.begin(), listed.end(), it->first) != listed.end()) {
                ++it;
                continue;
            }
            release(it->second);
            it = clients_.erase(it);
        }
    }
    if (fresh.empty())
        return;
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    // Held until the redirections below are sent, so no client can grow past
    // a pixmap's size between the answer and its redirection.
    xcb_grab_server(c);
    for (xcb_window_t w : fresh) {
        // Structure events first: a map after the question below is reported,
        // one before it shows in the answer.
        conn_.watches().watch(w);
        cookies.emplace_back(xcb_get_window_attributes(c, w), xcb_get_geometry(c, w));
    }
    conn_.roundTrips().count();
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        auto attributes = takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                                       cookies[i].first);
        auto geometry = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, cookies[i].second);
        if (!attributes || !geometry || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        Client& client = clients_[fresh[i]];
        const RootRect outer = outerRect(*geometry);
        client.width = outer.width;
        client.height = outer.height;
        client.visual = attributes->visual;
        client.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (fitsInAPixmap(client.width, client.height)) {
            xcb_composite_redirect_window(c, fresh[i], XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            client.redirected = true;
        }
        if (client.viewable && client.redirected)
            name(fresh[i], client);
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
}

// A client too big to redirect when we met it, now smaller: checked again
// under a server grab, since the size in the event may be out of date.
void PixmapTracker::redirectWhenItFits(xcb_window_t window, Client& client)
{
    xcb_connection_t* c = conn_.get();
    xcb_grab_server(c);
    conn_.roundTrips().count();
    auto geometry = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, xcb_get_geometry(c, window));
    if (geometry && fitsInAPixmap(outerRect(*geometry).width, outerRect(*geometry).height)) {
        xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        client.redirected = true;
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
}

void PixmapTracker::name(xcb_window_t window, Client& client)
{
    xcb_connection_t* c = conn_.get();
    if (client.live != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c, client.live);
    client.live = xcb_generate_id(c);
    client.liveSequence = xcb_composite_name_window_pixmap(c, window, client.live).sequence;
    client.liveWidth = client.width;
    client.liveHeight = client.height;
}

void PixmapTracker::keepLastFrame(Client& client)
{
    if (client.live == XCB_PIXMAP_NONE)
        return;
    xcb_connection_t* c = conn_.get();
    const xcb_render_pictformat_t format = conn_.formatForVisual(client.visual);
    if (format != 0) {
        const bool alpha = conn_.formatHasAlpha(format);
        const PixelSize card = cardSize(client.liveWidth, client.liveHeight);
        if (client.snapshot != XCB_PIXMAP_NONE)
            xcb_free_pixmap(c, client.snapshot);
        client.snapshot = xcb_generate_id(c);
        client.snapshotFirst = xcb_create_pixmap(c, alpha ? 32 : 24, client.snapshot, conn_.root(),
                                                 static_cast<std::uint16_t>(card.width),
                                                 static_cast<std::uint16_t>(card.height))
                                   .sequence;
        const xcb_render_picture_t src = xcb_generate_id(c);
        xcb_render_create_picture(c, src, client.live, format, 0, nullptr);
        const xcb_render_picture_t dst = xcb_generate_id(c);
        xcb_render_create_picture(c, dst, client.snapshot, alpha ? conn_.argb32Format() : conn_.rgb24Format(), 0,
                                  nullptr);
        downscaler_.scale(src, client.liveWidth, client.liveHeight, alpha, dst, card.width, card.height);
        xcb_render_free_picture(c, src);
        client.snapshotLast = xcb_render_free_picture(c, dst).sequence;
        client.snapshotWidth = card.width;
        client.snapshotHeight = card.height;
        client.snapshotAlpha = alpha;
    }
    // The server keeps an unmapped window's pixels only for our name; the
    // small copy is all we need of them.
    xcb_free_pixmap(c, client.live);
    client.live = XCB_PIXMAP_NONE;
}

void PixmapTracker::release(Client& client)
{
    xcb_connection_t* c = conn_.get();
    if (client.live != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c, client.live);
    if (client.snapshot != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c, client.snapshot);
    client = Client{};
}

void PixmapTracker::onError(std::uint32_t sequence)
{
    for (auto& [window, client] : clients_) {
        if (client.live != XCB_PIXMAP_NONE && client.liveSequence == sequence)
            client.live = XCB_PIXMAP_NONE;
        if (client.snapshot != XCB_PIXMAP_NONE && sequence >= client.snapshotFirst && sequence <= client.snapshotLast) {
            xcb_free_pixmap(conn_.get(), client.snapshot);
            client.snapshot = XCB_PIXMAP_NONE;
        }
    }
}

void PixmapTracker::onEvent(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case 0:
        return onError(reinterpret_cast<const xcb_generic_error_t&>(event).full_sequence);
    case XCB_PROPERTY_NOTIFY:
        return onProperty(reinterpret_cast<const xcb_property_notify_event_t&>(event));
    case XCB_MAP_NOTIFY:
        return onMap(reinterpret_cast<const xcb_map_notify_event_t&>(event));
    case XCB_UNMAP_NOTIFY:
        return onUnmap(reinterpret_cast<const xcb_unmap_notify_event_t&>(event));
    case XCB_CONFIGURE_NOTIFY:
        return onConfigure(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
    case XCB_DESTROY_NOTIFY:
        return onDestroy(reinterpret_cast<const xcb_destroy_notify_event_t&>(event));
    default:
        return;
    }
}

// Only a client's own structure events count: the same change also reaches
// us through the root for clients that are its children.
PixmapTracker::Client* PixmapTracker::ownClient(xcb_window_t event, xcb_window_t window)
{
    if (event != window)
        return nullptr;
    auto it = clients_.find(window);
    return it == clients_.end() ? nullptr : &it->second;
}

void PixmapTracker::onProperty(const xcb_property_notify_event_t& e)
{
    if (e.window == conn_.root() && e.atom == conn_.atoms().netClientList)
        discoverClients();
}

void PixmapTracker::onMap(const xcb_map_notify_event_t& e)
{
    Client* client = ownClient(e.event, e.window);
    if (!client)
        return;
    client->viewable = true;
    // Each mapping gets a new backing pixmap: name it while it is there.
    if (client->redirected)
        name(e.window, *client);
}

void PixmapTracker::onUnmap(const xcb_unmap_notify_event_t& e)
{
    Client* client = ownClient(e.event, e.window);
    if (!client)
        return;
    client->viewable = false;
    keepLastFrame(*client);
}

void PixmapTracker::onConfigure(const xcb_configure_notify_event_t& e)
{
    Client* client = ownClient(e.event, e.window);
    if (!client)
        return;
    const RootRect outer = outerRect(e);
    const bool resized = outer.width != client->width || outer.height != client->height;
    client->width = outer.width;
    client->height = outer.height;
    if (!resized)
        return;
    if (!client->redirected && fitsInAPixmap(outer.width, outer.height))
        redirectWhenItFits(e.window, *client);
    // A new size is a new backing pixmap.
    if (client->viewable && client->redirected)
        name(e.window, *client);
}

void PixmapTracker::onDestroy(const xcb_destroy_notify_event_t& e)
{
    if (!ownClient(e.event, e.window))
        return;
    release(clients_.at(e.window));
    clients_.erase(e.window);
}

std::optional<PixmapTracker::Source> PixmapTracker::source(xcb_window_t window, bool allowLive)
{
    auto it = clients_.find(window);
    if (!active_ || it == clients_.end())
        return std::nullopt;
    Client& client = it->second;
    if (allowLive && client.viewable && client.live != XCB_PIXMAP_NONE) {
        const xcb_render_pictformat_t format = conn_.formatForVisual(client.visual);
        if (format != 0)
            return Source{client.live, client.liveWidth, client.liveHeight, format, conn_.formatHasAlpha(format), false};
    }
    if (client.snapshot != XCB_PIXMAP_NONE) {
        return Source{client.snapshot, client.snapshotWidth, client.snapshotHeight,
                      client.snapshotAlpha ? conn_.argb32Format() : conn_.rgb24Format(), client.snapshotAlpha, true};
    }
    return std::nullopt;
}

bool PixmapTracker::holds(xcb_window_t window, xcb_pixmap_t pixmap) const
{
    auto it = clients_.find(window);
    return it != clients_.end() && pixmap != XCB_PIXMAP_NONE
        && (it->second.live == pixmap || it->second.snapshot == pixmap);
}

std::optional<std::pair<int, int>> PixmapTracker::size(xcb_window_t window) const
{
    auto it = clients_.find(window);
    if (it == clients_.end())
        return std::nullopt;
    return std::pair{it->second.width, it->second.height};
}

} // namespace platform::x11
