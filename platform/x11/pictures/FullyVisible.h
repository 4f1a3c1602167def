// Which managed clients nothing covers, from one scan of the desktop: the
// ones whose picture the screen shows whole.
#pragma once

#include "platform/x11/clients/ClientScanner.h"

#include <xcb/xcb.h>

#include <vector>

namespace platform::x11 {

// Clients whose frame lies within the root window (rootWidth x rootHeight)
// and meets no window drawn above it: with the scan's drawn windows, any
// viewable child of the root (menus, tooltips and notifications the window
// manager does not list included); without them, the listed frames alone.
std::vector<xcb_window_t> fullyVisibleClients(const ClientSnapshot& snapshot, int rootWidth, int rootHeight);

} // namespace platform::x11
