// Window-list entries, window pictures and screens from XCB.
#include "platform/x11/services/X11WindowServer.h"

#include "platform/x11/clients/ClientScanner.h"
#include "platform/x11/clients/FocusHistory.h"
#include "platform/x11/screens/MonitorLayout.h"
#include "platform/xdg/ProcFs.h"
#include "platform/x11/pictures/FullyVisible.h"
#include "platform/x11/pictures/PixmapTracker.h"
#include "platform/x11/pictures/WindowCapture.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"
#include "platform/xdg/DesktopEntries.h"

namespace platform::x11 {

namespace {

constexpr std::uint32_t kOnScreenOnly = 1;
constexpr std::uint32_t kExcludeDesktopElements = 16;

platform::Value entryFor(const ClientRecord& r, const ClientSnapshot& snapshot, xdg::DesktopEntries& entries)
{
    namespace key = platform::windowkey;
    platform::Dict d;
    d[key::number] = platform::Value(static_cast<std::int64_t>(r.window));
    if (r.pid)
        d[key::ownerPID] = platform::Value(*r.pid);
    // The name the desktop's menus give the application, else its class.
    const auto menuEntry = entries.find({r.appId, r.instanceName, r.className});
    std::string owner = menuEntry ? menuEntry->name : r.className;
    if (owner.empty() && r.pid)
        owner = xdg::processName(*r.pid);
    d[key::ownerName] = platform::Value(std::move(owner));
    d[key::name] = platform::Value(r.title);
    d[key::layer] = platform::Value(layerFor(r.type));
    if (r.frameRect) {
        const platform::Rect b = snapshot.monitors.toWindowList(*r.frameRect);
        d[key::bounds] = platform::Value(platform::Dict{
            {key::x, platform::Value(b.x)},
            {key::y, platform::Value(b.y)},
            {key::width, platform::Value(b.width)},
            {key::height, platform::Value(b.height)},
        });
    }
    if (r.opacity)
        d[key::alpha] = platform::Value(*r.opacity);
    d[key::isOnScreen] = platform::Value(r.viewable && !r.hidden && r.onDesktop(snapshot.currentDesktop));
    return platform::Value(std::move(d));
}

} // namespace

X11WindowServer::X11WindowServer(X11Connection& conn, ClientScanner& scanner, PixmapTracker& tracker,
                                 WindowCapture& capture, xdg::DesktopEntries& entries, FocusHistory& history)
    : conn_(conn), scanner_(scanner), tracker_(tracker), capture_(capture), entries_(entries), history_(history)
{
}

const ClientSnapshot& X11WindowServer::snapshotFor(std::uint32_t option)
{
    // A refresh reads the on-screen list and then, for other workspaces, the
    // whole one: that second read is answered from the first one's scan
    // unless the server has reported a change since.
    const bool secondPass = onScreenScanUnpaired_ && !(option & kOnScreenOnly);
    onScreenScanUnpaired_ = (option & kOnScreenOnly) != 0;
    // Pictures come from the screen only without a compositor: then what
    // covers each client is read with it.
    scanner_.readDrawnWindows(tracker_.active() && !tracker_.compositing());
    const ClientSnapshot& snapshot = secondPass ? scanner_.latest() : scanner_.scan();
    if (snapshot.serial == picturedSerial_)
        return snapshot;
    picturedSerial_ = snapshot.serial;
    // The desktop as the user sees it now, before any panel of ours opens
    // over it: the clients nothing covers give their pictures from the screen.
    seeFullyVisible(snapshot);
    tracker_.takeVisiblePictures();
    return snapshot;
}

void X11WindowServer::seeFullyVisible(const ClientSnapshot& snapshot)
{
    tracker_.setFullyVisible(
        fullyVisibleClients(snapshot, conn_.screen()->width_in_pixels, conn_.screen()->height_in_pixels));
}

platform::Value X11WindowServer::copyWindowList(std::uint32_t option)
{
    if (!conn_.ok())
        return {};
    const ClientSnapshot& snapshot = snapshotFor(option);
    std::vector<const ClientRecord*> records;
    records.reserve(snapshot.frontFirst.size());
    for (const ClientRecord& r : snapshot.frontFirst)
        records.push_back(&r);
    // Front-most for a user is the window used last, whether or not the
    // window manager raised it.
    history_.order(records, [](const ClientRecord* r) { return r->window; });
    platform::List list;
    list.reserve(records.size());
    for (const ClientRecord* record : records) {
        const ClientRecord& r = *record;
        if ((option & kExcludeDesktopElements) && r.type == WindowType::desktop)
            continue;
        if ((option & kOnScreenOnly) && (r.hidden || !r.onDesktop(snapshot.currentDesktop)))
            continue;
        list.push_back(entryFor(r, snapshot, entries_));
    }
    return platform::Value(std::move(list));
}

platform::ImageRef X11WindowServer::createWindowImage(std::uint32_t windowID)
{
    if (auto it = prepared_.find(windowID); it != prepared_.end()) {
        platform::ImageRef image = std::move(it->second);
        prepared_.erase(it);
        return image;
    }
    // Asked alone, a picture may come from the screen: what covers what is looked at first.
    if (conn_.ok()) {
        scanner_.readDrawnWindows(tracker_.active() && !tracker_.compositing());
        seeFullyVisible(scanner_.latest());
    }
    return capture_.capture(windowID);
}

void X11WindowServer::prepareWindowImages(const std::vector<std::uint32_t>& windowIDs)
{
    // Pictures prepared before and never asked for are out of date by now.
    prepared_.clear();
    if (!conn_.ok() || windowIDs.empty())
        return;
    const std::vector<xcb_window_t> clients(windowIDs.begin(), windowIDs.end());
    for (auto& [window, image] : capture_.captureAll(clients))
        prepared_.emplace(window, std::move(image));
}

std::vector<platform::Rect> X11WindowServer::screens()
{
    std::vector<platform::Rect> out;
    if (!conn_.ok())
        return out;
    conn_.events().pump();
    auto pending = MonitorLayout::request(conn_);
    conn_.roundTrips().count();
    const MonitorLayout layout = MonitorLayout::collect(conn_, pending);
    for (const RootRect& m : layout.monitors())
        out.push_back(layout.toScreen(m));
    return out;
}

std::optional<platform::Rect> X11WindowServer::mainScreen()
{
    if (!conn_.ok())
        return std::nullopt;
    conn_.events().pump();
    xcb_connection_t* c = conn_.get();
    auto monitors = MonitorLayout::request(conn_);
    auto active = xcb_get_property(c, 0, conn_.root(), conn_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 0, 1);
    auto pointer = xcb_query_pointer(c, conn_.root());
    conn_.roundTrips().count();
    const MonitorLayout layout = MonitorLayout::collect(conn_, monitors);
    const Property activeWindow(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, active));
    auto pointerReply = takeReply<xcb_query_pointer_reply_t>(c, xcb_query_pointer_reply, pointer);
    if (layout.monitors().empty())
        return std::nullopt;

    std::uint32_t focused = XCB_WINDOW_NONE;
    if (activeWindow.first(focused) && focused != XCB_WINDOW_NONE) {
        const xcb_window_t frame = scanner_.frameOf(focused);
        if (frame != XCB_WINDOW_NONE) {
            conn_.roundTrips().count();
            auto g = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, xcb_get_geometry(c, frame));
            if (g) {
                if (auto m = layout.monitorFor(outerRect(*g)))
                    return layout.toScreen(*m);
            }
        }
    }
    if (pointerReply) {
        if (auto m = layout.monitorAt(pointerReply->root_x, pointerReply->root_y))
            return layout.toScreen(*m);
    }
    return layout.toScreen(layout.monitors().front());
}

} // namespace platform::x11
