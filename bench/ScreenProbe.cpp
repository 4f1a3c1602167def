// Events of the root window and damage of new override-redirect windows,
// stamped with the moment this process received them.
#include "bench/ScreenProbe.h"

#include <xcb/xtest.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

// Drives an X display with synthetic input and observes the outcome over its own connection. The
// sending methods return a moment taken just before the flush; pump() drains events into handle(),
// which keeps a record for each new child of the root and a history of the active window. The wait
// methods alternate between looking at those records and pumping, until the condition holds or
// time runs out. Callers pass the moment of their key or request as `since`, which shuts out
// earlier events. switcherOrder() queries the server directly instead.
constexpr double kCoveredToCount = 0.95;

// Owns a reply that libxcb allocated with malloc, so every return path frees it. A failed request
// gives a null reply, hence the bool test before use. It must not be copied: two holders would
// free the same reply.
template <class R>
struct Freed {
    R* reply;
    ~Freed() { std::free(reply); }
    R* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

long long areaOf(const QRegion& region)
{
    long long area = 0;
    // The rectangles of a QRegion do not overlap, so their areas add up without counting a pixel
    // twice.
    for (const QRect& r : region)
        area += static_cast<long long>(r.width()) * r.height();
    return area;
}

} // namespace

double millisecondsBetween(Moment from, Moment to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

ScreenProbe::ScreenProbe(const std::string& display)
{
    conn_ = xcb_connect(display.c_str(), nullptr);
    // xcb_connect does not return null on failure; only the connection's error state tells.
    if (xcb_connection_has_error(conn_))
        throw std::runtime_error("probe: cannot connect to " + display);
    // The root of the first screen, whatever screen number the display string names.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(conn_, &xcb_damage_id);
    if (!damage || !damage->present)
        throw std::runtime_error("probe: no Damage extension");
    damageEvent_ = damage->first_event;
    // The Damage protocol expects a client to announce its version before its other requests.
    Freed<xcb_damage_query_version_reply_t> version{
        xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr)};
    if (!version)
        throw std::runtime_error("probe: Damage version query failed");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    activeAtom_ = atom("_NET_ACTIVE_WINDOW");
    xcb_flush(conn_);
}

ScreenProbe::~ScreenProbe()
{
    xcb_disconnect(conn_);
}

xcb_atom_t ScreenProbe::atom(const char* name)
{
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Moment ScreenProbe::keyDown(xcb_keycode_t key)
{
    xcb_test_fake_input(conn_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Taken before the flush writes the request out, so the time spent sending it is part of the
    // measured delay.
    const Moment at = Clock::now();
    xcb_flush(conn_);
    return at;
}

Moment ScreenProbe::keyUp(xcb_keycode_t key)
{
    xcb_test_fake_input(conn_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    const Moment at = Clock::now();
    xcb_flush(conn_);
    return at;
}

Moment ScreenProbe::requestActivation(xcb_window_t window)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = activeAtom_;
    // EWMH's source indication for a pager, a request that stands for direct user action.
    ev.data.data32[0] = 2;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with both substructure masks, as EWMH asks, so that it reaches the window
    // manager, the client that selects redirect there.
    xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    const Moment at = Clock::now();
    xcb_flush(conn_);
    return at;
}

void ScreenProbe::pump(std::chrono::milliseconds wait)
{
    // Events libxcb has already read no longer make the socket readable, so its queue is looked at
    // before polling; otherwise the call could sleep with an event at hand.
    xcb_generic_event_t* event = xcb_poll_for_event(conn_);
    if (!event && wait.count() > 0) {
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(wait.count()));
        event = xcb_poll_for_event(conn_);
    }
    // Events are stamped as they leave the queue: those that piled up between two pumps carry the
    // time of reading, not of arrival.
    while (event) {
        handle(*event, Clock::now());
        std::free(event);
        event = xcb_poll_for_event(conn_);
    }
    if (xcb_connection_has_error(conn_))
        throw std::runtime_error("probe: connection lost");
}

void ScreenProbe::handle(const xcb_generic_event_t& event, Moment at)
{
    // The top bit marks events made with SendEvent; without it they are handled like the server's
    // own.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
        auto it = windows_.find(e.drawable);
        if (it == windows_.end())
            return;
        Watched& w = it->second;
        w.damages.push_back(at);
        w.covered += QRect(e.area.x, e.area.y, e.area.width, e.area.height);
        w.bounds = QRect(0, 0, e.geometry.width, e.geometry.height);
        const long long whole = static_cast<long long>(w.bounds.width()) * w.bounds.height();
        // Set once, so later repaints do not move the first frame. A window of 800 by 600 has
        // 480000 pixels and counts as drawn when about 456000 of them have been damaged, in
        // however many pieces; damage outside the current bounds is left out.
        if (!w.fullyCovered && whole > 0 && double(areaOf(w.covered & w.bounds)) >= kCoveredToCount * double(whole))
            w.fullyCovered = at;
        return;
    }
    switch (type) {
    case XCB_CREATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        // Some programs (rofi) turn override-redirect on only after creating
        // the window: every new child of the root is watched, and the map
        // tells which kind it became.
        if (e.parent != root_)
            return;
        Watched& w = windows_[e.window];
        // Starts from an empty record, so nothing carries over if this window number was known
        // before.
        w = Watched{};
        w.created = at;
        w.bounds = QRect(0, 0, e.width, e.height);
        // Made before the window can be mapped, damage misses none of its drawing.
        w.damage = xcb_generate_id(conn_);
        // At the raw level the server reports damage without waiting for earlier damage to be
        // subtracted, so no notification needs an answer. The sequence is kept for the comparison
        // at the map event.
        w.damageSequence = xcb_damage_create(conn_, w.damage, e.window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES).sequence;
        // Left in the buffer, the request would reach the server later and drawing could be
        // missed.
        xcb_flush(conn_);
        return;
    }
    case XCB_MAP_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        auto it = windows_.find(e.window);
        if (it == windows_.end())
            return;
        it->second.mapped = at;
        it->second.overrideRedirect = e.override_redirect;
        // The sequence of an event is that of our last request the server had
        // handled: before the damage request, the map came first.
        const auto sinceDamage = static_cast<std::int16_t>(e.sequence - static_cast<std::uint16_t>(it->second.damageSequence));
        // Event sequences have 16 bits, and the signed difference survives their wrap: damage
        // request 65537 is cut to 1, and an event at 65535 gives 65534, read as -2, so the map
        // came first.
        it->second.mappedBeforeDamage = sinceDamage < 0;
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        auto it = windows_.find(e.window);
        if (it != windows_.end())
            it->second.bounds = QRect(0, 0, e.width, e.height);
        return;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        auto it = windows_.find(e.window);
        if (it != windows_.end())
            it->second.gone = true;
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        // The server frees the window's damage object with it.
        windows_.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        return;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window != root_ || e.atom != activeAtom_)
            return;
        // The event says only that the property changed, so the value is fetched. After two quick
        // changes both fetches may read the later window, while `at` remains the moment each event
        // was read.
        Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr)};
        xcb_window_t active = XCB_WINDOW_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.reply) >= 4)
            std::memcpy(&active, xcb_get_property_value(reply.reply), 4);
        activeHistory_.emplace_back(at, active);
        // Keeps the history bounded: at 4097 entries the oldest 2048 go and 2049 stay.
        if (activeHistory_.size() > 4096)
            activeHistory_.erase(activeHistory_.begin(), activeHistory_.begin() + 2048);
        return;
    }
    default:
        return;
    }
}

const std::string& ScreenProbe::instanceOf(xcb_window_t window, Watched& w)
{
    // A name once found is kept in the record, so later calls cost no round trip.
    if (w.instance)
        return *w.instance;
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr)};
    static const std::string none;
    if (!reply || reply->format != 8)
        return none;
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.reply));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.reply));
    // WM_CLASS holds the instance and then the class, each ended by a zero byte; strnlen stops at
    // the first zero, or at the end of the data if there is none.
    std::string found(data, strnlen(data, length));
    // Not set yet: asked again next time.
    if (found.empty())
        return none;
    w.instance = std::move(found);
    return *w.instance;
}

std::optional<ScreenProbe::Frame> ScreenProbe::waitForFirstFrame(const std::string& instance, Moment since,
                                                                 std::chrono::milliseconds timeout)
{
    const Moment end = Clock::now() + timeout;
    for (;;) {
        std::optional<Frame> best;
        for (auto& [window, w] : windows_) {
            // Passes over windows from before the gesture, and those not yet mapped, managed by
            // the window manager or only partly drawn.
            if (w.created < since || !w.mapped || !w.overrideRedirect || !w.fullyCovered)
                continue;
            // Comes after the cheap tests because it may ask the server. An empty `instance`
            // accepts any window.
            if (!instance.empty() && instanceOf(window, w) != instance)
                continue;
            // Among several candidates the one covered earliest wins, whatever the order of the
            // map.
            if (!best || *w.fullyCovered < best->at)
                best = Frame{window, *w.fullyCovered, !w.mappedBeforeDamage};
        }
        if (best)
            return best;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // Short turns matter here: a WM_CLASS set late brings no event to this connection, so the
        // name has to be asked for again.
        pump(std::min(left, std::chrono::milliseconds(20)) + std::chrono::milliseconds(1));
    }
}

std::optional<Moment> ScreenProbe::waitForDamage(xcb_window_t window, Moment since, std::chrono::milliseconds timeout)
{
    const Moment end = Clock::now() + timeout;
    for (;;) {
        auto it = windows_.find(window);
        // Destroyed, or not created under the probe's eyes: there is no record that damage could
        // be added to.
        if (it == windows_.end())
            return std::nullopt;
        // Times are appended as events are read, so the first match is the earliest.
        for (const Moment& m : it->second.damages) {
            if (m >= since)
                return m;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pump(std::min(left, std::chrono::milliseconds(20)) + std::chrono::milliseconds(1));
    }
}

bool ScreenProbe::waitForQuiet(xcb_window_t window, std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const Moment end = Clock::now() + timeout;
    for (;;) {
        // Pumped before the test, so that damage already waiting is counted before the window is
        // judged quiet.
        pump(std::chrono::milliseconds(5));
        auto it = windows_.find(window);
        if (it == windows_.end())
            return true;
        // Without any damage yet, the quiet time runs from the window's creation.
        const Moment last = it->second.damages.empty() ? it->second.created : it->second.damages.back();
        const Moment now = Clock::now();
        if (now - last >= quiet)
            return true;
        if (now >= end)
            return false;
    }
}

bool ScreenProbe::waitForGone(xcb_window_t window, std::chrono::milliseconds timeout)
{
    const Moment end = Clock::now() + timeout;
    for (;;) {
        pump(std::chrono::milliseconds(5));
        auto it = windows_.find(window);
        // Destruction erases the record and unmapping only marks it; either ends the wait.
        if (it == windows_.end() || it->second.gone)
            return true;
        if (Clock::now() >= end)
            return false;
    }
}

std::optional<Moment> ScreenProbe::waitForActive(xcb_window_t window, Moment since, std::chrono::milliseconds timeout)
{
    const Moment end = Clock::now() + timeout;
    for (;;) {
        // Searches the whole history, so an activation read by an earlier pump but later than
        // `since` is still found.
        for (const auto& [m, w] : activeHistory_) {
            if (m >= since && w == window)
                return m;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pump(std::min(left, std::chrono::milliseconds(20)) + std::chrono::milliseconds(1));
    }
}

std::vector<xcb_window_t> ScreenProbe::stackingFrontFirst()
{
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 1 << 16),
        nullptr)};
    std::vector<xcb_window_t> out;
    if (!reply || reply->format != 32)
        return out;
    const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.reply));
    const int count = xcb_get_property_value_length(reply.reply) / 4;
    // EWMH lists the stacking from bottom to top; read backwards, the front window comes first.
    for (int i = count - 1; i >= 0; --i)
        out.push_back(data[i]);
    return out;
}

std::vector<xcb_window_t> ScreenProbe::switcherOrder()
{
    const std::vector<xcb_window_t> clients = stackingFrontFirst();
    const std::uint32_t current = currentDesktop();
    const xcb_atom_t desktopAtom = atom("_NET_WM_DESKTOP");
    const xcb_atom_t stateAtom = atom("_NET_WM_STATE");
    const xcb_atom_t hiddenAtom = atom("_NET_WM_STATE_HIDDEN");
    // All requests go out before the first reply is awaited, so the list costs about one round
    // trip instead of two per window.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (xcb_window_t w : clients)
        cookies.emplace_back(xcb_get_property(conn_, 0, w, desktopAtom, XCB_ATOM_CARDINAL, 0, 1),
                             xcb_get_property(conn_, 0, w, stateAtom, XCB_ATOM_ATOM, 0, 64));
    std::vector<xcb_window_t> shown;
    std::vector<xcb_window_t> rest;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        Freed<xcb_get_property_reply_t> desktop{xcb_get_property_reply(conn_, cookies[i].first, nullptr)};
        Freed<xcb_get_property_reply_t> state{xcb_get_property_reply(conn_, cookies[i].second, nullptr)};
        // A window that does not state its desktop counts as being on the current one.
        bool here = true;
        if (desktop && desktop->format == 32 && xcb_get_property_value_length(desktop.reply) >= 4) {
            std::uint32_t d = 0;
            std::memcpy(&d, xcb_get_property_value(desktop.reply), 4);
            // EWMH uses 0xFFFFFFFF for a window on all desktops.
            here = d == current || d == 0xFFFFFFFFu;
        }
        bool hidden = false;
        if (state && state->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.reply));
            for (int a = 0; a < xcb_get_property_value_length(state.reply) / 4; ++a)
                hidden = hidden || atoms[a] == hiddenAtom;
        }
        (here && !hidden ? shown : rest).push_back(clients[i]);
    }
    // Both groups keep their front-to-back order: A, a hidden B and C become A, C, B. The gestures
    // index into this result, so it has to match the catalogue's visible-first order.
    shown.insert(shown.end(), rest.begin(), rest.end());
    return shown;
}

std::uint32_t ScreenProbe::currentDesktop()
{
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, root_, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1), nullptr)};
    // Desktop 0 is assumed when the property cannot be read.
    std::uint32_t desktop = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.reply) >= 4)
        std::memcpy(&desktop, xcb_get_property_value(reply.reply), 4);
    return desktop;
}

} // namespace bench
