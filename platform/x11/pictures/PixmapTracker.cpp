// The managed clients' pictures: named composite pixmaps under a compositor,
// pictures from the screen without one, and the last frame of each.
#include "platform/x11/pictures/PixmapTracker.h"

#include "platform/qt/CardPicture.h"
#include "platform/x11/pictures/Downscaler.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <xcb/composite.h>
#include <xcb/xfixes.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::x11 {

using qt::cardBox;
using qt::cardSize;
using qt::PixelSize;

namespace {
constexpr std::uint32_t kMaxClients = 4096;
constexpr std::uint32_t kMaxStateAtoms = 64;
// The largest pixmap side X servers allocate. Redirecting a bigger window
// makes the server fail to allocate its backing pixmap, and Xorg-based
// servers (Xvfb included) then crash: a client with a 40000-wide window
// would take the whole desktop down with us.
constexpr int kMaxPixmapSide = 32767;
// A client that just came into full view is drawn again by its program
// first: its picture is taken once that has had time to happen.
constexpr int kRedrawMilliseconds = 300;
constexpr int kFirstLookMilliseconds = 50;

bool fitsInAPixmap(int width, int height)
{
    return width <= kMaxPixmapSide && height <= kMaxPixmapSide;
}
} // namespace

PixmapTracker::PixmapTracker(X11Connection& conn, Downscaler& downscaler)
    : conn_(conn), downscaler_(downscaler), timers_(std::make_unique<QObject>())
{
    if (!conn_.ok() || !conn_.extensions().composite || !conn_.extensions().render)
        return;
    active_ = true;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(conn_.screenNumber());
    const std::string_view names[] = {selection};
    conn_.roundTrips().count();
    compositorSelection_ = internAtoms(conn_.get(), names).front();
    // Clients are redirected one by one, never the root's children at once,
    // so that a window too big for a pixmap is never redirected (see above).
    // Automatic redirection leaves the screen as it was; other programs may
    // redirect too, only a second manual redirector is refused.
    listen();
    followCompositor();
    discoverClients();
}

PixmapTracker::~PixmapTracker()
{
    timers_.reset();
    if (!conn_.ok())
        return;
    for (auto& [window, client] : clients_)
        release(window, client, true);
    xcb_flush(conn_.get());
}

void PixmapTracker::discoverClients()
{
    xcb_connection_t* c = conn_.get();
    const auto listCookie =
        xcb_get_property(c, 0, conn_.root(), conn_.atoms().netClientList, XCB_ATOM_WINDOW, 0, kMaxClients);
    const auto ownerCookie = xcb_get_selection_owner(c, compositorSelection_);
    conn_.roundTrips().count();
    const Property list(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, listCookie));
    auto owner = takeReply<xcb_get_selection_owner_reply_t>(c, xcb_get_selection_owner_reply, ownerCookie);
    const bool compositing = owner && owner->owner != XCB_WINDOW_NONE;
    const auto listed = list.longs();
    // A client the window manager let go of keeps no pixels with us, nor a
    // redirection; should it come back, it is new again.
    if (list.exists()) {
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (std::find(listed.begin(), listed.end(), it->first) != listed.end()) {
                ++it;
                continue;
            }
            release(it->first, it->second, true);
            it = clients_.erase(it);
        }
    }
    setCompositing(compositing);
    std::vector<xcb_window_t> fresh;
    for (std::uint32_t w : listed) {
        if (w != XCB_WINDOW_NONE && !clients_.contains(w))
            fresh.push_back(w);
    }
    if (fresh.empty()) {
        xcb_flush(c);
        return;
    }
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t state;
    };
    std::vector<Asked> cookies;
    // Held until the redirections below are sent, so no client can grow past
    // a pixmap's size between the answer and its redirection.
    xcb_grab_server(c);
    for (xcb_window_t w : fresh) {
        // Structure events first: a map after the question below is reported,
        // one before it shows in the answer.
        conn_.watches().watch(w);
        cookies.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                           xcb_get_property(c, 0, w, conn_.atoms().netWmState, XCB_ATOM_ATOM, 0, kMaxStateAtoms)});
    }
    conn_.roundTrips().count();
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        auto attributes = takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                                       cookies[i].attributes);
        auto geometry = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, cookies[i].geometry);
        auto state = takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, cookies[i].state);
        if (attributes && geometry && attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY)
            meet(fresh[i], *attributes, *geometry, isFullscreen(state.get()));
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
}

void PixmapTracker::meet(xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes,
                         const xcb_get_geometry_reply_t& geometry, bool fullscreen)
{
    Client& client = clients_[window];
    const RootRect outer = outerRect(geometry);
    client.width = outer.width;
    client.height = outer.height;
    client.visual = attributes.visual;
    client.viewable = attributes.map_state == XCB_MAP_STATE_VIEWABLE;
    client.fullscreen = fullscreen;
    if (!wantsRedirection(client))
        return;
    // Under the server grab of discoverClients(): the size is current.
    xcb_composite_redirect_window(conn_.get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    client.redirected = true;
    if (client.viewable)
        name(window, client);
}

bool PixmapTracker::isFullscreen(const xcb_get_property_reply_t* reply) const
{
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::find(atoms, atoms + count, conn_.atoms().netWmStateFullscreen) != atoms + count;
}

bool PixmapTracker::wantsRedirection(const Client& client) const
{
    return compositing_ && !client.fullscreen && fitsInAPixmap(client.width, client.height);
}

void PixmapTracker::applyPolicy(xcb_window_t window, Client& client)
{
    const bool wanted = wantsRedirection(client);
    if (wanted == client.redirected)
        return;
    if (wanted) {
        redirectWhenItFits(window, client);
        if (client.redirected && client.viewable)
            name(window, client);
        return;
    }
    // The last frame is kept before the server stops keeping the pixels.
    keepLastFrame(client);
    xcb_composite_unredirect_window(conn_.get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    client.redirected = false;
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

void PixmapTracker::drawSnapshot(Client& client, xcb_drawable_t drawable, bool isWindow, int width, int height)
{
    const xcb_render_pictformat_t format = conn_.formatForVisual(client.visual);
    if (format == 0 || width <= 0 || height <= 0)
        return;
    xcb_connection_t* c = conn_.get();
    const bool alpha = conn_.formatHasAlpha(format);
    const PixelSize card = cardSize(width, height);
    if (client.snapshot != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c, client.snapshot);
    client.snapshot = xcb_generate_id(c);
    client.snapshotFirst = xcb_create_pixmap(c, alpha ? 32 : 24, client.snapshot, conn_.root(),
                                             static_cast<std::uint16_t>(card.width),
                                             static_cast<std::uint16_t>(card.height))
                               .sequence;
    const xcb_render_picture_t src = xcb_generate_id(c);
    // From the screen, a client's own child windows are part of its picture.
    const std::uint32_t inferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_render_create_picture(c, src, drawable, format, isWindow ? XCB_RENDER_CP_SUBWINDOW_MODE : 0,
                              isWindow ? &inferiors : nullptr);
    const xcb_render_picture_t dst = xcb_generate_id(c);
    xcb_render_create_picture(c, dst, client.snapshot, alpha ? conn_.argb32Format() : conn_.rgb24Format(), 0,
                              nullptr);
    downscaler_.scale(src, width, height, alpha, dst, card.width, card.height);
    xcb_render_free_picture(c, src);
    client.snapshotLast = xcb_render_free_picture(c, dst).sequence;
    client.snapshotWidth = card.width;
    client.snapshotHeight = card.height;
    client.snapshotAlpha = alpha;
}

void PixmapTracker::keepLastFrame(Client& client)
{
    if (client.live == XCB_PIXMAP_NONE)
        return;
    drawSnapshot(client, client.live, false, client.liveWidth, client.liveHeight);
    // The server keeps an unmapped window's pixels only for our name; the
    // small copy is all we need of them.
    xcb_free_pixmap(conn_.get(), client.live);
    client.live = XCB_PIXMAP_NONE;
}

void PixmapTracker::takeFromScreen(xcb_window_t window, Client& client)
{
    if (client.redirected || !client.viewable || !client.unobscured)
        return;
    drawSnapshot(client, window, true, client.width, client.height);
}

void PixmapTracker::setFullyVisible(const std::vector<xcb_window_t>& clients)
{
    for (auto& [window, client] : clients_)
        client.unobscured = false;
    for (xcb_window_t window : clients) {
        if (auto it = clients_.find(window); it != clients_.end())
            it->second.unobscured = true;
    }
}

void PixmapTracker::takeVisiblePictures()
{
    if (!active_)
        return;
    for (auto& [window, client] : clients_)
        takeFromScreen(window, client);
    xcb_flush(conn_.get());
}

void PixmapTracker::release(xcb_window_t window, Client& client, bool windowExists)
{
    xcb_connection_t* c = conn_.get();
    if (client.live != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c, client.live);
    if (client.snapshot != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c, client.snapshot);
    // Redirections of windows that come and go would pile up on the server.
    if (client.redirected && windowExists)
        xcb_composite_unredirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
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

void PixmapTracker::listen()
{
    EventPump& events = conn_.events();
    events.onError([this](const xcb_generic_event_t& e) {
        onError(reinterpret_cast<const xcb_generic_error_t&>(e).full_sequence);
    });
    events.onProperty(conn_.atoms().netClientList, [this](const xcb_generic_event_t& e) {
        if (reinterpret_cast<const xcb_property_notify_event_t&>(e).window == conn_.root())
            discoverClients();
    });
    events.onProperty(conn_.atoms().netWmState, [this](const xcb_generic_event_t& e) {
        const xcb_window_t window = reinterpret_cast<const xcb_property_notify_event_t&>(e).window;
        if (auto it = clients_.find(window); it != clients_.end())
            readState(window, it->second);
    });
    events.on(XCB_MAP_NOTIFY, [this](const xcb_generic_event_t& e) {
        onMap(reinterpret_cast<const xcb_map_notify_event_t&>(e));
    });
    events.on(XCB_UNMAP_NOTIFY, [this](const xcb_generic_event_t& e) {
        onUnmap(reinterpret_cast<const xcb_unmap_notify_event_t&>(e));
    });
    events.on(XCB_CONFIGURE_NOTIFY, [this](const xcb_generic_event_t& e) {
        onConfigure(reinterpret_cast<const xcb_configure_notify_event_t&>(e));
    });
    events.on(XCB_DESTROY_NOTIFY, [this](const xcb_generic_event_t& e) {
        onDestroy(reinterpret_cast<const xcb_destroy_notify_event_t&>(e));
    });
    events.on(XCB_VISIBILITY_NOTIFY, [this](const xcb_generic_event_t& e) {
        onVisibility(reinterpret_cast<const xcb_visibility_notify_event_t&>(e));
    });
}

// A compositor announces itself by owning the selection, and its end by
// losing it (or by its window or connection going): both are told to us at
// once, so that no client stays redirected after it, nor unredirected under it.
void PixmapTracker::followCompositor()
{
    const std::uint8_t firstEvent = conn_.extensions().xfixesFirstEvent;
    if (!conn_.extensions().xfixes)
        return;
    conn_.events().on(static_cast<std::uint8_t>(firstEvent + XCB_XFIXES_SELECTION_NOTIFY),
                      [this](const xcb_generic_event_t& event) {
                          const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
                          if (e.selection != compositorSelection_)
                              return;
                          setCompositing(e.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
                                         && e.owner != XCB_WINDOW_NONE);
                      });
    xcb_xfixes_select_selection_input(conn_.get(), conn_.root(), compositorSelection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
}

void PixmapTracker::setCompositing(bool compositing)
{
    if (compositing == compositing_)
        return;
    compositing_ = compositing;
    for (auto& [window, client] : clients_)
        applyPolicy(window, client);
    xcb_flush(conn_.get());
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

void PixmapTracker::readState(xcb_window_t window, Client& client)
{
    xcb_connection_t* c = conn_.get();
    conn_.roundTrips().count();
    auto state = takeReply<xcb_get_property_reply_t>(
        c, xcb_get_property_reply,
        xcb_get_property(c, 0, window, conn_.atoms().netWmState, XCB_ATOM_ATOM, 0, kMaxStateAtoms));
    const bool fullscreen = isFullscreen(state.get());
    if (fullscreen == client.fullscreen)
        return;
    client.fullscreen = fullscreen;
    applyPolicy(window, client);
    xcb_flush(c);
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
    client->unobscured = false;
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
    if (!client->redirected && wantsRedirection(*client))
        redirectWhenItFits(e.window, *client);
    // A new size is a new backing pixmap.
    if (client->viewable && client->redirected)
        name(e.window, *client);
}

void PixmapTracker::onDestroy(const xcb_destroy_notify_event_t& e)
{
    if (!ownClient(e.event, e.window))
        return;
    release(e.window, clients_.at(e.window), false);
    clients_.erase(e.window);
}

void PixmapTracker::onVisibility(const xcb_visibility_notify_event_t& e)
{
    auto it = clients_.find(e.window);
    if (it == clients_.end())
        return;
    it->second.unobscured = e.state == XCB_VISIBILITY_UNOBSCURED;
    if (!it->second.unobscured || it->second.redirected || !QCoreApplication::instance())
        return;
    // A window just raised is often covered again within a moment (switching
    // quickly): a first look once its program has had a frame or two to
    // draw, and a second once it surely has, while it is still in full view.
    const xcb_window_t window = e.window;
    // Read late, the event is about that old already.
    const int firstLook = conn_.events().readingLate() ? 0 : kFirstLookMilliseconds;
    for (int delay : {firstLook, kRedrawMilliseconds}) {
        QTimer::singleShot(delay, timers_.get(), [this, window] {
            // What covered it meanwhile is known before anything is read from the screen.
            conn_.events().pump();
            auto found = clients_.find(window);
            if (found == clients_.end())
                return;
            takeFromScreen(window, found->second);
            xcb_flush(conn_.get());
        });
    }
}

std::optional<PixmapTracker::Source> PixmapTracker::source(xcb_window_t window, bool allowLive, bool fromScreen)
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
    if (allowLive && fromScreen)
        takeFromScreen(window, client);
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
