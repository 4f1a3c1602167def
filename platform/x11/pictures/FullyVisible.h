// Which managed clients nothing covers, from one scan of the desktop: the
// ones whose picture the screen shows whole.
#pragma once

#include "platform/x11/clients/ClientScanner.h"

#include <xcb/xcb.h>

#include <vector>

namespace platform::x11 {

// Clients whose frame lies within the root window (rootWidth x rootHeight)
// and meets no viewable frame stacked above it. Windows the window manager
// does not list (menus, tooltips) are not seen here.
std::vector<xcb_window_t> fullyVisibleClients(const ClientSnapshot& snapshot, int rootWidth, int rootHeight);

} // namespace platform::x11
