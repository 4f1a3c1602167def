// Whether the X display Quorvex is pointed at can be opened at all.
#include "platform/x11/connection/DisplayProbe.h"

#include "platform/x11/connection/KeyAccess.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::x11 {

std::optional<std::string> displayProblem()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::string("Quorvex needs an X11 display: DISPLAY is not set.");
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const int error = xcb_connection_has_error(c);
    xcb_disconnect(c);
    const std::string opening = std::string("Quorvex needs an X11 display: cannot open display ") + display;
    switch (error) {
    case 0:
        return std::nullopt;
    case XCB_CONN_CLOSED_PARSE_ERR:
        return opening + " (not a display name).";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return opening + " (the server has no such screen).";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return opening + " (out of memory).";
    default:
        // libxcb says the same for no server and for a server that refuses
        // us; the first is by far the usual one.
        return opening + " (no X server answers, or it does not let Quorvex in).";
    }
}

bool displayIsXwayland()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool xwayland = !xcb_connection_has_error(c) && isXwayland(c);
    xcb_disconnect(c);
    return xwayland;
}

} // namespace platform::x11
