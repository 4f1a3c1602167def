// Desktop hints for the panel: every desktop, no task list, shape without a compositor.
#include "platform/x11/panel/X11PanelWindowHints.h"

#include "platform/x11/connection/Xcb.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include <array>
#include <string>
#include <string_view>

namespace platform::x11 {

namespace {

enum AtomIndex { netWmDesktop, netWmState, skipTaskbar, skipPager, sticky, above, compositorSelection, atomCount };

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

QRegion roundedRegion(const QSize& size, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

// Asked once per connection: the panel's window never changes screen, and
// atoms live as long as the server.
const std::vector<xcb_atom_t>& X11PanelWindowHints::atoms(xcb_connection_t* conn, xcb_window_t window)
{
    if (conn == atomsFor_ && !atoms_.empty())
        return atoms_;
    auto tree = takeReply<xcb_query_tree_reply_t>(conn, xcb_query_tree_reply, xcb_query_tree(conn, window));
    const std::string compositor =
        "_NET_WM_CM_S" + std::to_string(screenNumberOf(conn, tree ? tree->root : xcb_window_t{XCB_WINDOW_NONE}));
    const std::array<std::string_view, atomCount> names{"_NET_WM_DESKTOP",
                                                        "_NET_WM_STATE",
                                                        "_NET_WM_STATE_SKIP_TASKBAR",
                                                        "_NET_WM_STATE_SKIP_PAGER",
                                                        "_NET_WM_STATE_STICKY",
                                                        "_NET_WM_STATE_ABOVE",
                                                        compositor};
    atoms_ = internAtoms(conn, names);
    atomsFor_ = conn;
    return atoms_;
}

void X11PanelWindowHints::prepare(QWindow& window, double cornerRadius)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* conn = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::vector<xcb_atom_t>& atom = atoms(conn, id);
    // A compositing manager owns _NET_WM_CM_Sn for the screen it composites;
    // asked now, answered after the hints below are on their way.
    const auto owner = xcb_get_selection_owner(conn, atom[compositorSelection]);

    // Set while unmapped, so the window manager and pagers see them from the start.
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, atom[netWmDesktop], XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Qt adds its own states to these when it maps the window.
    const std::array<xcb_atom_t, 4> states{atom[skipTaskbar], atom[skipPager], atom[sticky], atom[above]};
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, atom[netWmState], XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());

    // Instance and class, each NUL-terminated, as ICCCM lays out WM_CLASS.
    std::string wmClass = std::string(windowInstance) + '\0' + windowClass + '\0';
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());

    // Without a compositor the alpha channel is ignored and the transparent
    // corners would be black: cut the window to the rounded box instead.
    auto reply = takeReply<xcb_get_selection_owner_reply_t>(conn, xcb_get_selection_owner_reply, owner);
    const bool compositing = reply && reply->owner != XCB_WINDOW_NONE && atom[compositorSelection] != XCB_ATOM_NONE;
    if (compositing)
        window.setMask(QRegion());
    else
        window.setMask(roundedRegion(window.size(), cornerRadius));
    xcb_flush(conn);
}

} // namespace platform::x11
