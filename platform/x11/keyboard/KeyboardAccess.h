// Whether the X server we talk to lets a client see and take every key, and
// who is likely holding keys that it refused us.
#pragma once

#include "platform/Keyboard.h"

#include <xcb/xcb.h>

#include <string>

namespace platform::x11::kbd {

// none, noXInput2 (no XInput 2.1 or later) or waylandSession (Xwayland).
platform::TapFailure::Cause keyboardAccess(xcb_connection_t* connection);

// The running window manager's name (_NET_SUPPORTING_WM_CHECK, _NET_WM_NAME)
// as plain single-line text, empty when none says. Window managers bind most
// keys, so it is the likely holder of a refused one.
std::string windowManagerName(xcb_connection_t* connection, xcb_window_t root);

// Keeps printable characters of untrusted UTF-8 text, at most `limit` bytes,
// never cutting a character in two.
std::string singleLine(std::string_view text, std::size_t limit);

} // namespace platform::x11::kbd
