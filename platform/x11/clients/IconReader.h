// The icon of one client window: its _NET_WM_ICON, else the icon theme's
// entry named by its application's menu entry, else the theme's entry for
// its class, else its WM_HINTS icon pixmap. Remembered per window until the
// window changes one of those. Theme entries come only from what the theme
// lookup already knows: one not looked up yet is asked for in idle time, and
// the window's icon is read again once it is known.
#pragma once

#include "platform/Image.h"

#include <xcb/xcb.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace platform::xdg {
class DesktopEntries;
class ThemedIcons;
} // namespace platform::xdg

namespace platform::x11 {

class X11Connection;

class IconReader {
public:
    static constexpr int kIconSize = 64;

    IconReader(X11Connection& conn, xdg::DesktopEntries& entries, xdg::ThemedIcons& themed);

    // None when the window offers no icon at all.
    platform::ImageRef iconFor(xcb_window_t window);

private:
    void forget(xcb_window_t window);
    QImage read(xcb_window_t window);
    QImage readPixmap(xcb_pixmap_t pixmap, xcb_pixmap_t mask);
    // The theme's image for the first of `names` it already knows to have;
    // `window` waits for each name still being looked up.
    QImage themeIcon(const std::vector<std::string>& names, xcb_window_t window);
    void themeIconResolved(const std::string& name);

    X11Connection& conn_;
    xdg::DesktopEntries& entries_;
    xdg::ThemedIcons& themed_;
    std::unordered_map<xcb_window_t, platform::ImageRef> cache_;
    // The windows whose remembered icon may change once a name is looked up.
    std::unordered_map<std::string, std::vector<xcb_window_t>> waiting_;
    // The desktop-entry index the remembered icons were read with.
    std::uint64_t entriesGeneration_ = 0;
};

} // namespace platform::x11
