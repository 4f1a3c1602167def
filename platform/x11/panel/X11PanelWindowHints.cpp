// Desktop hints for the panel: every desktop, no task list, shape without a compositor.
#include "platform/x11/panel/X11PanelWindowHints.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::x11 {

namespace {

xcb_atom_t internAtom(xcb_connection_t* conn, const char* name)
{
    auto cookie = xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(conn, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The screen number whose root window is `root`, as the _NET_WM_CM_Sn
// selection names it.
int screenNumberOf(xcb_connection_t* conn, xcb_window_t root)
{
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn)); it.rem; xcb_screen_next(&it), ++number) {
        if (it.data->root == root)
            return number;
    }
    return 0;
}

xcb_window_t rootOf(xcb_connection_t* conn, xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = tree->root;
    std::free(tree);
    return root;
}

// A compositing manager owns _NET_WM_CM_Sn for the screen it composites.
bool isCompositing(xcb_connection_t* conn, xcb_window_t window)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumberOf(conn, rootOf(conn, window)));
    const xcb_atom_t selection = internAtom(conn, name.c_str());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

QRegion roundedRegion(const QSize& size, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

void X11PanelWindowHints::prepare(QWindow& window, double cornerRadius)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* conn = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    // Set while unmapped, so the window manager and pagers see them from the start.
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, internAtom(conn, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Qt adds its own states to these when it maps the window.
    const std::array<xcb_atom_t, 4> states{
        internAtom(conn, "_NET_WM_STATE_SKIP_TASKBAR"), internAtom(conn, "_NET_WM_STATE_SKIP_PAGER"),
        internAtom(conn, "_NET_WM_STATE_STICKY"), internAtom(conn, "_NET_WM_STATE_ABOVE")};
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, internAtom(conn, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, static_cast<std::uint32_t>(states.size()), states.data());

    // Instance and class, each NUL-terminated, as ICCCM lays out WM_CLASS.
    std::string wmClass = std::string(windowInstance) + '\0' + windowClass + '\0';
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());

    // Without a compositor the alpha channel is ignored and the transparent
    // corners would be black: cut the window to the rounded box instead.
    if (isCompositing(conn, id))
        window.setMask(QRegion());
    else
        window.setMask(roundedRegion(window.size(), cornerRadius));
    xcb_flush(conn);
}

} // namespace platform::x11
