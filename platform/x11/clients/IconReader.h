// The icon of one client window: its _NET_WM_ICON, else the icon theme's
// entry named by its application's menu entry, else the theme's entry for
// its class, else its WM_HINTS icon pixmap. Remembered per window
// until the window changes one of those.
#pragma once

#include "platform/Image.h"

#include <xcb/xcb.h>

#include <unordered_map>

namespace platform::x11 {

class DesktopEntries;
class X11Connection;

class IconReader {
public:
    static constexpr int kIconSize = 64;

    IconReader(X11Connection& conn, DesktopEntries& entries);

    // None when the window offers no icon at all.
    platform::ImageRef iconFor(xcb_window_t window);

private:
    void forget(xcb_window_t window);
    QImage read(xcb_window_t window);
    QImage readPixmap(xcb_pixmap_t pixmap, xcb_pixmap_t mask);

    X11Connection& conn_;
    DesktopEntries& entries_;
    std::unordered_map<xcb_window_t, platform::ImageRef> cache_;
};

} // namespace platform::x11
