// The one rule for whether Quorvex can see the keys of every program on this
// display ("trusted"): an X11 server reachable with XInput 2.1 or later, and
// not Xwayland (where only other X clients' keys are visible). The keyboard
// tap and the permission check both ask it.
#pragma once

#include "platform/Keyboard.h"

#include <xcb/xcb.h>

#include <cstdint>

namespace platform::x11 {

// 2.1 or later: raw events keep coming while another client holds a grab; a
// 2.0 client would miss every key of, say, an open menu.
constexpr bool xinputSeesKeysDuringGrabs(std::uint32_t major, std::uint32_t minor)
{
    return major > 2 || (major == 2 && minor >= 1);
}

// Whether the server is Xwayland, by its own word: the XWAYLAND extension
// (recent servers) or, in every version, the names of its input devices.
bool isXwayland(xcb_connection_t* c);

// What keeps the server behind `c` from showing us every key: none,
// noXInput2 or waylandSession. Judged by the server we actually talk to, not
// by the environment: an X server started from a Wayland desktop (Xvfb,
// Xephyr, a nested session) inherits WAYLAND_DISPLAY and XDG_SESSION_TYPE
// and still sees every key of its own clients.
platform::TapFailure::Cause keyAccess(xcb_connection_t* c);

// keyAccess() is none; false without a connection.
bool canSeeGlobalKeys(xcb_connection_t* c);

} // namespace platform::x11
