// Accessibility elements backed by managed X clients.
#include "platform/x11/services/X11Accessibility.h"

#include "platform/x11/clients/ClientScanner.h"
#include "platform/x11/screens/MonitorLayout.h"
#include "platform/xdg/ProcFs.h"
#include "platform/x11/clients/PropertyText.h"
#include "platform/x11/clients/WindowActivator.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

namespace platform::x11 {

namespace {

// Answers accessibility calls for X clients through elements that carry a process id and a window.
// An element without a window stands for the whole application and offers only its window list;
// the elements in that list then give position, size and title, and can be raised. Each call first
// turns the generic reference back into this kind of element. Results are error codes, and the
// output argument is written only on success.
const X11AXElement* asX11(const platform::AXElementRef& element)
{
    return dynamic_cast<const X11AXElement*>(element.get());
}

} // namespace

X11Accessibility::X11Accessibility(X11Connection& conn, ClientScanner& scanner, WindowActivator& activator)
    : conn_(conn), scanner_(scanner), activator_(activator)
{
}

platform::AXElementRef X11Accessibility::createApplication(std::int32_t pid)
{
    // The process is not checked here; asking for its windows does that.
    return std::make_shared<X11AXElement>(pid, XCB_WINDOW_NONE);
}

int X11Accessibility::copyAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                                         platform::Value& out)
{
    const X11AXElement* e = asX11(element);
    // The cast gives null for an empty reference as well as for an element of another class.
    if (!e)
        return platform::axerror::failure;
    if (!conn_.ok())
        return platform::axerror::cannotComplete;
    if (e->window == XCB_WINDOW_NONE)
        return attribute == "AXWindows" ? windows(*e, out) : platform::axerror::attributeUnsupported;
    if (attribute == "AXPosition" || attribute == "AXSize")
        return geometry(*e, attribute, out);
    if (attribute == "AXTitle")
        return title(*e, out);
    return platform::axerror::attributeUnsupported;
}

int X11Accessibility::windows(const X11AXElement& app, platform::Value& out)
{
    // This tells a process that has ended from one without windows, which succeeds with an empty
    // list.
    if (!xdg::processExists(app.pid))
        return platform::axerror::cannotComplete;
    const ClientSnapshot& snapshot = scanner_.latest();
    platform::List list;
    for (const ClientRecord& r : snapshot.frontFirst) {
        // Matching windows keep the snapshot's order in the list.
        if (r.pid == app.pid)
            list.emplace_back(platform::AXElementRef(std::make_shared<X11AXElement>(app.pid, r.window)));
    }
    out = platform::Value(std::move(list));
    return platform::axerror::success;
}

int X11Accessibility::geometry(const X11AXElement& window, const std::string& attribute, platform::Value& out)
{
    conn_.events().pump();
    // X reports a position relative to the parent window, so a client inside a frame would give
    // its offset within that frame instead of its place on the desktop.
    const xcb_window_t frame = scanner_.frameOf(window.window);
    if (frame == XCB_WINDOW_NONE)
        return platform::axerror::cannotComplete;
    xcb_connection_t* c = conn_.get();
    // Both requests go out before either reply is awaited, so they share one round trip.
    auto monitors = MonitorLayout::request(conn_);
    auto cookie = xcb_get_geometry(c, frame);
    conn_.roundTrips().count();
    const MonitorLayout layout = MonitorLayout::collect(conn_, monitors);
    auto g = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, cookie);
    if (!g)
        return platform::axerror::cannotComplete;
    // With the primary at x 1920, y 0 and ratio 2, an outer rectangle at 2020, 100 gives the point
    // 50, 50.
    const platform::Rect r = layout.toWindowList(outerRect(*g));
    if (attribute == "AXPosition")
        out = platform::Value(platform::AXGeometry{platform::axgeometry::point, r.x, r.y});
    else
        out = platform::Value(platform::AXGeometry{platform::axgeometry::size, r.width, r.height});
    return platform::axerror::success;
}

int X11Accessibility::title(const X11AXElement& window, platform::Value& out)
{
    xcb_connection_t* c = conn_.get();
    // The length counts 32-bit units, so at most 8192 bytes of each title are read. Both
    // properties are requested together, which spares a second wait when the older one is needed.
    auto net = xcb_get_property(c, 0, window.window, conn_.atoms().netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 2048);
    auto wm = xcb_get_property(c, 0, window.window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 2048);
    conn_.roundTrips().count();
    auto netReply = takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, net);
    const Property wmName(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, wm));
    // A property that is not set still brings a reply, an empty one. No reply means the request
    // itself failed, as it does once the window is destroyed. The second reply has been taken by
    // now, so returning here leaves none unread.
    if (!netReply)
        return platform::axerror::cannotComplete;
    out = platform::Value(titleFromProperties(Property(std::move(netReply)), wmName, conn_.atoms()));
    return platform::axerror::success;
}

int X11Accessibility::getWindow(const platform::AXElementRef& element, std::uint32_t& windowID)
{
    const X11AXElement* e = asX11(element);
    if (!e || e->window == XCB_WINDOW_NONE)
        return platform::axerror::failure;
    windowID = e->window;
    return platform::axerror::success;
}

int X11Accessibility::performAction(const platform::AXElementRef& element, const std::string& action)
{
    const X11AXElement* e = asX11(element);
    // Applications cannot be raised, only single windows, and every other action fails the same
    // way.
    if (!e || e->window == XCB_WINDOW_NONE || action != "AXRaise")
        return platform::axerror::failure;
    conn_.events().pump();
    // Success reports what the activator returned; the stacking order is not read back here.
    return activator_.activate(e->window, e->pid) ? platform::axerror::success : platform::axerror::cannotComplete;
}

int X11Accessibility::setAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                                        const platform::Value& value)
{
    const X11AXElement* e = asX11(element);
    if (!e || e->window == XCB_WINDOW_NONE)
        return platform::axerror::failure;
    if (attribute != "AXMain")
        return platform::axerror::attributeUnsupported;
    // Only true is accepted: there is no request here that would take the main role away from a
    // window.
    if (!value.asBool())
        return platform::axerror::failure;
    // The activation request that raised the window also focused it; there
    // is nothing further to ask of the window manager.
    return platform::axerror::success;
}

} // namespace platform::x11
