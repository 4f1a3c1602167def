// Accessibility elements backed by toplevels.
#include "platform/wayland/services/WaylandAccessibility.h"

#include "platform/wayland/services/WaylandActivator.h"
#include "platform/wayland/services/WindowSnapshots.h"
#include "platform/wayland/toplevels/WaylandConnection.h"

namespace platform::wayland {

namespace {

// Answers accessibility calls from the window table and the activator. An element holds just a pid
// and a toplevel id, with no window state, so attributes are looked up anew at each read. A caller
// goes from createApplication() to the "AXWindows" list, and with an element from it reads
// attributes, gets the window id or raises the window. Null elements and those of another class
// come out of asWayland() as null and are refused.
const WaylandAXElement* asWayland(const platform::AXElementRef& element)
{
    return dynamic_cast<const WaylandAXElement*>(element.get());
}

} // namespace

WaylandAccessibility::WaylandAccessibility(WaylandConnection& conn, WindowSnapshots& snapshots,
                                           WaylandActivator& activator)
    : conn_(conn), snapshots_(snapshots), activator_(activator)
{
}

platform::AXElementRef WaylandAccessibility::createApplication(std::int32_t pid)
{
    // The pid is not checked: one that owns no toplevels yields an empty "AXWindows" list and
    // success.
    return std::make_shared<WaylandAXElement>(pid, 0);
}

// `out` is written only on the paths that return success.
int WaylandAccessibility::copyAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                                             platform::Value& out)
{
    const WaylandAXElement* e = asWayland(element);
    if (!e)
        return platform::axerror::failure;
    if (!conn_.ok())
        return platform::axerror::cannotComplete;
    const WindowTable& table = snapshots_.latest();
    if (e->id == 0) {
        if (attribute != "AXWindows")
            return platform::axerror::attributeUnsupported;
        platform::List list;
        for (const WindowRow& row : table.rows) {
            if (row.pid == e->pid)
                list.emplace_back(platform::AXElementRef(std::make_shared<WaylandAXElement>(e->pid, row.toplevel.id)));
        }
        out = platform::Value(std::move(list));
        return platform::axerror::success;
    }
    const WindowRow* row = table.row(e->id);
    // The element can outlive its window; once the table has no row for the id, reads end here.
    if (!row)
        return platform::axerror::cannotComplete;
    // Positions are relative to the first output in the table: with that output at x 1920, a
    // window at x 2000 reports 80.
    const platform::Rect primary = table.outputs.empty() ? platform::Rect{} : table.outputs.front().rect;
    if (attribute == "AXPosition")
        out = platform::Value(
            platform::AXGeometry{platform::axgeometry::point, row->rect.x - primary.x, row->rect.y - primary.y});
    else if (attribute == "AXSize")
        out = platform::Value(platform::AXGeometry{platform::axgeometry::size, row->rect.width, row->rect.height});
    else if (attribute == "AXTitle")
        out = platform::Value(row->toplevel.title);
    else
        return platform::axerror::attributeUnsupported;
    return platform::axerror::success;
}

int WaylandAccessibility::getWindow(const platform::AXElementRef& element, std::uint32_t& windowID)
{
    const WaylandAXElement* e = asWayland(element);
    // An application element has no window of its own, and windowID stays untouched on failure.
    if (!e || e->id == 0)
        return platform::axerror::failure;
    windowID = e->id;
    return platform::axerror::success;
}

int WaylandAccessibility::performAction(const platform::AXElementRef& element, const std::string& action)
{
    const WaylandAXElement* e = asWayland(element);
    if (!e || e->id == 0 || action != "AXRaise")
        return platform::axerror::failure;
    conn_.pump();
    return activator_.activate(e->id, e->pid) ? platform::axerror::success : platform::axerror::cannotComplete;
}

// Sends nothing to the compositor: it only reports success for "AXMain" set to true, so the focus
// has to come from performAction() with "AXRaise". False, or a value asBool() gives nothing for,
// is a failure.
int WaylandAccessibility::setAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                                            const platform::Value& value)
{
    const WaylandAXElement* e = asWayland(element);
    if (!e || e->id == 0)
        return platform::axerror::failure;
    if (attribute != "AXMain")
        return platform::axerror::attributeUnsupported;
    // The activation that raised the window also focused it.
    return value.asBool().value_or(false) ? platform::axerror::success : platform::axerror::failure;
}

} // namespace platform::wayland
