// Pipelined reads of the managed clients and their frames.
#include "platform/x11/clients/ClientScanner.h"

#include "platform/x11/clients/PropertyText.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <xcb/res.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace platform::x11 {

namespace {

// Caps on what we ask of other programs' properties, in 32-bit units.
constexpr std::uint32_t kMaxClients = 4096;
// 2048 units are 8192 bytes; the server cuts a longer property to that.
constexpr std::uint32_t kMaxTitleUnits = 2048;
// 1024 bytes, used for the class and for the application id.
constexpr std::uint32_t kMaxClassUnits = 256;
constexpr std::uint32_t kMaxAtomListUnits = 64;
// The first level asks about the client itself, so a frame is found at most seven windows above
// it.
constexpr int kMaxTreeDepth = 8;
// Pids are kept as signed 32-bit numbers; a larger value is refused instead of turning negative.
constexpr std::uint32_t kMaxPid = std::uint32_t(std::numeric_limits<std::int32_t>::max());

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, std::uint32_t units)
{
    // Any type is accepted here, so a caller to whom the type matters checks it on the answer.
    return xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units);
}

Property answerProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    return Property(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, cookie));
}

} // namespace

bool ClientRecord::onDesktop(std::optional<std::uint32_t> current) const
{
    // An unknown desktop on either side counts as a match, so such a window isn't hidden by
    // mistake.
    if (!desktop || !current)
        return true;
    // The highest value means all desktops. With 1 as the current desktop, a window on 1 or on
    // 0xFFFFFFFF matches and one on 2 does not.
    return *desktop == *current || *desktop == 0xFFFFFFFFu;
}

ClientScanner::ClientScanner(X11Connection& conn) : conn_(conn)
{
    // The handlers below capture this, so the scanner must stay at its address while events are
    // delivered.
    EventPump& events = conn_.events();
    const Atoms& atoms = conn_.atoms();
    // What a scan reads of each client: a change marks it to be read again.
    for (xcb_atom_t atom : {atoms.netWmName, xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_WM_CLASS), atoms.gtkApplicationId,
                            atoms.netWmPid, atoms.netWmWindowType, atoms.netWmState, atoms.netWmDesktop,
                            atoms.netWmWindowOpacity}) {
        events.onProperty(atom, [this](const xcb_generic_event_t& e) {
            markStale(reinterpret_cast<const xcb_property_notify_event_t&>(e).window);
        });
    }
    // The root's lists and desktop are read at every scan; their changes
    // only count as news (the events' epoch).
    for (xcb_atom_t atom : {atoms.netClientList, atoms.netClientListStacking, atoms.netCurrentDesktop})
        events.onProperty(atom, [](const xcb_generic_event_t&) {});
    // A frame's moves, restacking, mapping and unmapping reach us through
    // the root; a client's own through its watch.
    events.on(XCB_CONFIGURE_NOTIFY, [this](const xcb_generic_event_t& e) {
        markStale(reinterpret_cast<const xcb_configure_notify_event_t&>(e).window);
    });
    events.on(XCB_MAP_NOTIFY, [this](const xcb_generic_event_t& e) {
        markStale(reinterpret_cast<const xcb_map_notify_event_t&>(e).window);
    });
    events.on(XCB_UNMAP_NOTIFY, [this](const xcb_generic_event_t& e) {
        markStale(reinterpret_cast<const xcb_unmap_notify_event_t&>(e).window);
    });
    events.on(XCB_DESTROY_NOTIFY, [this](const xcb_generic_event_t& e) {
        onGone(reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window, true);
    });
    events.on(XCB_REPARENT_NOTIFY, [this](const xcb_generic_event_t& e) {
        // A reparented window still exists: its record stays, marked stale, and only the frame is
        // forgotten.
        onGone(reinterpret_cast<const xcb_reparent_notify_event_t&>(e).window, false);
    });
}

void ClientScanner::onGone(xcb_window_t gone, bool destroyed)
{
    // A client in a new frame, or whose frame went, is found again.
    markStale(gone);
    // Comes after markStale, which finds a frame's client through this same map. The window may be
    // a frame, a client or both, so both roles are cleared.
    if (auto client = clientOfFrame_.find(gone); client != clientOfFrame_.end())
        forgetFrame(client->second);
    forgetFrame(gone);
    if (destroyed) {
        known_.erase(gone);
        stale_.erase(gone);
    }
}

void ClientScanner::markStale(xcb_window_t window)
{
    // Windows that are neither a known client nor a known frame are ignored; a client not read yet
    // will be read in full anyway.
    if (known_.contains(window))
        stale_.insert(window);
    else if (auto client = clientOfFrame_.find(window); client != clientOfFrame_.end())
        stale_.insert(client->second);
}

void ClientScanner::setFrame(xcb_window_t client, xcb_window_t frame)
{
    // Drops the way back from the client's former frame, whose events would otherwise still mark
    // this client.
    forgetFrame(client);
    frames_[client] = frame;
    clientOfFrame_[frame] = client;
}

void ClientScanner::forgetFrame(xcb_window_t client)
{
    auto it = frames_.find(client);
    if (it == frames_.end())
        return;
    // The frame may have passed to another client since. If F was set for A and then for B,
    // forgetting A must leave F leading to B.
    if (auto back = clientOfFrame_.find(it->second); back != clientOfFrame_.end() && back->second == client)
        clientOfFrame_.erase(back);
    frames_.erase(it);
}

const ClientSnapshot& ClientScanner::latest()
{
    // What has arrived is enough: a change younger than a round trip is as
    // likely to land just after a fresh scan as just before this one.
    conn_.events().catchUp();
    // The snapshot is reused as long as the epoch stamped on it is the current one.
    if (!scanned_ || latest_.epoch != conn_.events().epoch())
        return scan();
    return latest_;
}

// The cookies of one client's questions, held between askClient and answerClient so that all
// clients are asked before the first answer is awaited. The geometry and attributes cookies
// concern the frame already known and are real only when frameAsked is set.
struct ClientScanner::PendingRead {
    xcb_get_property_cookie_t netName{}, wmName{}, wmClass{}, appId{}, pid{}, type{}, state{}, desktop{}, opacity{};
    xcb_get_geometry_cookie_t geometry{};
    xcb_get_window_attributes_cookie_t attributes{};
    bool frameAsked = false;
    // Asked with the first window of each client connection.
    std::optional<xcb_res_query_client_ids_cookie_t> clientIds;
};

// Reads in waves: the root's lists, then all questions about new or stale clients at once, then
// the frames still unknown. Clients that haven't changed are copied from known_ without asking the
// server.
const ClientSnapshot& ClientScanner::scan()
{
    latest_ = ClientSnapshot{};
    latest_.serial = ++scans_;
    scanned_ = true;
    // Without a connection the snapshot is empty but still has a serial of its own.
    if (!conn_.ok())
        return latest_;
    conn_.events().pump();
    // Stamped before the reading starts, so news handled during the scan makes the epochs differ
    // and latest() scans again.
    latest_.epoch = conn_.events().epoch();
    const std::vector<xcb_window_t> order = readRootLists();
    latest_.stackedTopFirst = order;
    forgetUnlisted(order);

    // Runs parallel to `order`; an empty entry means that the client is up to date.
    std::vector<std::optional<PendingRead>> pending(order.size());
    std::unordered_set<std::uint32_t> askedConnections;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!upToDate(order[i]))
            pending[i] = askClient(order[i], askedConnections);
    }
    DrawnQuestions drawn = askDrawnWindows();
    // None of the questions above waits for its reply, so thirty stale clients cost the same
    // single round trip as one.
    conn_.roundTrips().count();

    // Replies are taken in the order they were asked for: libxcb finds an
    // early reply at once, a late one only after walking past the others.
    std::unordered_map<std::uint32_t, std::int32_t> pidByConnection;
    // Sized once, before pointers to its records are taken; growing it later would leave those
    // dangling.
    latest_.frontFirst.resize(order.size());
    std::vector<ClientRecord*> read;
    std::vector<ClientRecord*> needFrames;
    for (std::size_t i = 0; i < order.size(); ++i) {
        ClientRecord& r = latest_.frontFirst[i];
        if (!pending[i]) {
            // Present for certain: an entry is empty only where upToDate found the window in
            // known_.
            r = known_.at(order[i]);
            continue;
        }
        r.window = order[i];
        read.push_back(&r);
        if (!answerClient(r, *pending[i], pidByConnection))
            needFrames.push_back(&r);
    }
    if (!needFrames.empty()) {
        resolveFrames(needFrames);
        readFrameGeometry(needFrames);
    }
    takeDrawnWindows(drawn);
    // Stored once the frames are filled in, and before the last pump, because markStale passes
    // over clients that are not in known_.
    for (const ClientRecord* r : read)
        known_[r->window] = *r;
    // Changes that came in while we read mark their clients for next time.
    conn_.events().pump();
    return latest_;
}

std::vector<xcb_window_t> ClientScanner::readRootLists()
{
    xcb_connection_t* c = conn_.get();
    const Atoms& atoms = conn_.atoms();
    const xcb_window_t root = conn_.root();
    // All the root's questions go out before the first answer is taken, which makes them one round
    // trip.
    auto stackingCookie = askProperty(c, root, atoms.netClientListStacking, kMaxClients);
    auto listCookie = askProperty(c, root, atoms.netClientList, kMaxClients);
    auto desktopCookie = askProperty(c, root, atoms.netCurrentDesktop, 1);
    auto monitorCookie = MonitorLayout::request(conn_);
    std::optional<xcb_query_tree_cookie_t> treeCookie;
    if (readDrawn_)
        treeCookie = xcb_query_tree(c, root);
    conn_.roundTrips().count();
    const Property stacking = answerProperty(c, stackingCookie);
    const Property list = answerProperty(c, listCookie);
    const Property currentDesktop = answerProperty(c, desktopCookie);
    latest_.monitors = MonitorLayout::collect(conn_, monitorCookie);
    // Emptied even when the tree isn't asked for, so askDrawnWindows never works from an earlier
    // scan's children.
    rootChildren_.clear();
    if (treeCookie) {
        if (auto tree = takeReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, *treeCookie)) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            rootChildren_.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    // Every change the server made before answering is among the events that
    // came with the answers: handled now, they mark what must be read again.
    conn_.events().pump();
    std::uint32_t desk = 0;
    if (currentDesktop.first(desk, XCB_ATOM_CARDINAL))
        latest_.currentDesktop = desk;

    // Bottom to top over all desktops; without it, the mapping order is the
    // best guess at stacking there is.
    auto windows = stacking.longs().empty() ? list.longs() : stacking.longs();
    std::vector<xcb_window_t> order;
    std::unordered_set<xcb_window_t> seen;
    // Walked backwards to get the top window first, and a repeated window keeps its topmost place:
    // A, B, C, B becomes B, C, A.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (*it != XCB_WINDOW_NONE && seen.insert(*it).second)
            order.push_back(*it);
    }
    return order;
}

ClientScanner::DrawnQuestions ClientScanner::askDrawnWindows()
{
    DrawnQuestions q;
    // `asked` stays false without children, so drawnRead tells an unread list from one where
    // nothing is drawn.
    if (!readDrawn_ || rootChildren_.empty())
        return q;
    q.asked = true;
    xcb_connection_t* c = conn_.get();
    q.cookies.reserve(rootChildren_.size());
    for (xcb_window_t w : rootChildren_)
        q.cookies.emplace_back(xcb_get_window_attributes(c, w), xcb_get_geometry(c, w));
    return q;
}

void ClientScanner::takeDrawnWindows(DrawnQuestions& q)
{
    if (!q.asked)
        return;
    xcb_connection_t* c = conn_.get();
    latest_.drawnRead = true;
    for (std::size_t i = 0; i < q.cookies.size(); ++i) {
        // Both replies are taken before either is tested, so a failed one doesn't leave the other
        // waiting in libxcb.
        auto attributes =
            takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, q.cookies[i].first);
        auto geometry = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, q.cookies[i].second);
        // Windows that draw nothing (input-only ones) cover nothing.
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        // Cookie i belongs to child i, and the server lists children from bottom to top, which
        // gives this list its order.
        latest_.drawnBottomFirst.push_back({rootChildren_[i], outerRect(*geometry)});
    }
}

void ClientScanner::forgetUnlisted(const std::vector<xcb_window_t>& listed)
{
    const std::unordered_set<xcb_window_t> seen(listed.begin(), listed.end());
    // A window that leaves the list and comes back is therefore read anew.
    std::erase_if(known_, [&](const auto& kv) { return !seen.contains(kv.first); });
    std::erase_if(stale_, [&](xcb_window_t w) { return !seen.contains(w); });
}

bool ClientScanner::upToDate(xcb_window_t window) const
{
    return known_.contains(window) && !stale_.contains(window);
}

ClientScanner::PendingRead ClientScanner::askClient(xcb_window_t w, std::unordered_set<std::uint32_t>& askedConnections)
{
    xcb_connection_t* c = conn_.get();
    const Atoms& atoms = conn_.atoms();
    // Watched before it is read: a change after this read is reported.
    conn_.watches().watch(w);
    // Cleared as the questions go out, not when the answers come in: an event handled later can
    // mark the client again for the next scan.
    stale_.erase(w);
    PendingRead p;
    p.netName = askProperty(c, w, atoms.netWmName, kMaxTitleUnits);
    p.wmName = askProperty(c, w, XCB_ATOM_WM_NAME, kMaxTitleUnits);
    p.wmClass = askProperty(c, w, XCB_ATOM_WM_CLASS, kMaxClassUnits);
    p.appId = askProperty(c, w, atoms.gtkApplicationId, kMaxClassUnits);
    p.pid = askProperty(c, w, atoms.netWmPid, 1);
    p.type = askProperty(c, w, atoms.netWmWindowType, kMaxAtomListUnits);
    p.state = askProperty(c, w, atoms.netWmState, kMaxAtomListUnits);
    p.desktop = askProperty(c, w, atoms.netWmDesktop, 1);
    p.opacity = askProperty(c, w, atoms.netWmWindowOpacity, 1);
    // A frame already known is asked about in the same wave, which saves the walk up the tree.
    if (auto f = frames_.find(w); f != frames_.end()) {
        p.geometry = xcb_get_geometry(c, f->second);
        p.attributes = xcb_get_window_attributes(c, f->second);
        p.frameAsked = true;
    }
    // Clearing the bits a client picks itself leaves the part that all windows of one connection
    // share: with a mask of 0x1FFFFF, 0x2A00007 gives 0x2A00000.
    const std::uint32_t connection = w & ~conn_.resourceIdMask();
    // insert reports true only for the connection's first window, so the server is asked once for
    // each.
    if (conn_.extensions().res && askedConnections.insert(connection).second) {
        xcb_res_client_id_spec_t pidQuery{connection, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        p.clientIds = xcb_res_query_client_ids(c, 1, &pidQuery);
    }
    return p;
}

// Takes the replies in the order askClient sent the questions; a change to one order needs the
// same change in the other. Returns whether the frame was known and still there; if not, scan()
// has it looked up.
bool ClientScanner::answerClient(ClientRecord& r, PendingRead& p,
                           std::unordered_map<std::uint32_t, std::int32_t>& pidByConnection)
{
    xcb_connection_t* c = conn_.get();
    const Atoms& atoms = conn_.atoms();
    const Property netName = answerProperty(c, p.netName);
    const Property wmName = answerProperty(c, p.wmName);
    r.title = titleFromProperties(netName, wmName, atoms);
    const Property wmClass = answerProperty(c, p.wmClass);
    r.className = classFromWmClass(wmClass.bytes());
    r.instanceName = instanceFromWmClass(wmClass.bytes());
    r.appId = textFromUtf8(answerProperty(c, p.appId).bytes());
    const Property netPid = answerProperty(c, p.pid);
    const Property type = answerProperty(c, p.type);
    const Property state = answerProperty(c, p.state);
    const Property desktop = answerProperty(c, p.desktop);
    const Property opacity = answerProperty(c, p.opacity);
    // Kept for the return value, because the frame's replies come before the pid's.
    const bool framed = readKnownFrame(r, p);
    readPid(r, p, pidByConnection);
    std::uint32_t value = 0;
    // The client's own claim serves only when the server gave no pid; zero and values above the
    // cap are refused.
    if (!r.pid && netPid.first(value, XCB_ATOM_CARDINAL) && value > 0 && value <= kMaxPid)
        r.pid = static_cast<std::int32_t>(value);
    // A property of another type is ignored, and the record keeps its initial type.
    if (type.type() == XCB_ATOM_ATOM)
        r.type = windowTypeFrom(type.longs(), atoms);
    if (state.type() == XCB_ATOM_ATOM) {
        for (std::uint32_t a : state.longs()) {
            r.hidden = r.hidden || a == atoms.netWmStateHidden;
            r.skipTaskbar = r.skipTaskbar || a == atoms.netWmStateSkipTaskbar;
        }
    }
    // The value for all desktops is stored as it is; onDesktop interprets it.
    if (desktop.first(value, XCB_ATOM_CARDINAL))
        r.desktop = value;
    // Scales the full 32-bit range to 0 to 1: 0xFFFFFFFF gives 1.0 and 0x7FFFFFFF about 0.5.
    // Without the property the record's initial opacity stays.
    if (opacity.first(value, XCB_ATOM_CARDINAL))
        r.opacity = double(value) / double(0xFFFFFFFFu);
    return framed;
}

// The server's word for the client's connection, asked once per connection
// and shared by its other windows.
void ClientScanner::readPid(ClientRecord& r, PendingRead& p,
                            std::unordered_map<std::uint32_t, std::int32_t>& pidByConnection)
{
    xcb_connection_t* c = conn_.get();
    const std::uint32_t connection = r.window & ~conn_.resourceIdMask();
    if (p.clientIds) {
        if (auto ids = takeReply<xcb_res_query_client_ids_reply_t>(c, xcb_res_query_client_ids_reply, *p.clientIds)) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem;
                 xcb_res_client_id_value_next(&it)) {
                // Skips answers of another kind and those without a value, whose first element
                // must not be read.
                if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                    || xcb_res_client_id_value_value_length(it.data) < 1)
                    continue;
                const std::uint32_t pid = xcb_res_client_id_value_value(it.data)[0];
                if (pid > 0 && pid <= kMaxPid)
                    pidByConnection[connection] = static_cast<std::int32_t>(pid);
            }
        }
    }
    // The window that carried the question comes earlier in the scan's order, so its answer is
    // already here for the connection's later windows.
    auto it = pidByConnection.find(connection);
    if (it == pidByConnection.end())
        return;
    r.pid = it->second;
    // Tells a pid vouched for by the server from one the client merely claims.
    r.pidFromServer = true;
}

// The frame found by an earlier scan, when it is still there.
bool ClientScanner::readKnownFrame(ClientRecord& r, PendingRead& p)
{
    if (!p.frameAsked)
        return false;
    xcb_connection_t* c = conn_.get();
    auto geometry = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, p.geometry);
    auto attributes = takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, p.attributes);
    // One missing reply is enough to distrust the stored frame. Forgetting it and returning false
    // sends the client through resolveFrames in this same scan.
    if (!geometry || !attributes) {
        forgetFrame(r.window);
        return false;
    }
    // The entry exists, because frameAsked is set only where frames_ had one.
    r.frame = frames_.at(r.window);
    r.frameRect = outerRect(*geometry);
    r.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    return true;
}

// Climbs from each client towards the root, one level per pass for all clients together. For
// client C in R in F, the passes ask about C, R and F; the third finds the root above F, so F is
// the frame.
void ClientScanner::resolveFrames(std::vector<ClientRecord*>& records)
{
    xcb_connection_t* c = conn_.get();
    std::vector<std::pair<ClientRecord*, xcb_window_t>> walking;
    for (ClientRecord* r : records)
        walking.emplace_back(r, r->window);
    for (int depth = 0; depth < kMaxTreeDepth && !walking.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const auto& [r, w] : walking)
            cookies.push_back(xcb_query_tree(c, w));
        // One round trip per level, however many clients are still climbing.
        conn_.roundTrips().count();
        std::vector<std::pair<ClientRecord*, xcb_window_t>> next;
        for (std::size_t i = 0; i < walking.size(); ++i) {
            auto reply = takeReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, cookies[i]);
            // A window that is gone drops out of the walk, and its record gets no frame.
            if (!reply || reply->parent == XCB_WINDOW_NONE)
                continue;
            auto [r, w] = walking[i];
            if (reply->parent == reply->root) {
                // A client directly under the root is its own frame.
                r->frame = w;
                setFrame(r->window, w);
            } else {
                next.emplace_back(r, reply->parent);
            }
        }
        walking = std::move(next);
    }
}

void ClientScanner::readFrameGeometry(std::vector<ClientRecord*>& records)
{
    xcb_connection_t* c = conn_.get();
    std::vector<std::pair<xcb_get_geometry_cookie_t, xcb_get_window_attributes_cookie_t>> cookies;
    for (ClientRecord* r : records) {
        // A client without a frame gets empty cookies, so that cookies and records keep the same
        // index; the loop below must skip those, as nothing was asked.
        if (r->frame != XCB_WINDOW_NONE)
            cookies.emplace_back(xcb_get_geometry(c, r->frame), xcb_get_window_attributes(c, r->frame));
        else
            cookies.emplace_back();
    }
    conn_.roundTrips().count();
    for (std::size_t i = 0; i < records.size(); ++i) {
        ClientRecord* r = records[i];
        if (r->frame == XCB_WINDOW_NONE)
            continue;
        auto geometry = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, cookies[i].first);
        auto attributes = takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                                       cookies[i].second);
        if (geometry)
            r->frameRect = outerRect(*geometry);
        // No answer counts as not viewable.
        r->viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
}

xcb_window_t ClientScanner::frameOf(xcb_window_t client)
{
    // Answered from the last scan or lookup if possible, without asking the server.
    if (auto it = frames_.find(client); it != frames_.end())
        return it->second;
    ClientRecord probe;
    probe.window = client;
    std::vector<ClientRecord*> one{&probe};
    // Otherwise a throwaway record takes the walk, which may cost up to eight round trips. A frame
    // found this way is remembered for later calls and scans; if none is found, the probe's
    // initial value is returned.
    resolveFrames(one);
    return probe.frame;
}

} // namespace platform::x11
