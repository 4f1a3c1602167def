// Where the page that explains Quorvex's two requirements on the desktop
// that runs is found: one page for X11, one for the Wayland compositors.
#pragma once

#include <QString>

namespace helppage {

enum class Page {
    x11,     // permissions.html
    wayland, // wayland.html
};

// The page for Qt's platform plugin ("wayland", "xcb", ...).
Page forPlatform(const QString& platformName);

// The installed page beside the executable's share folder, else the one in
// the source tree the program was built from; empty when neither exists.
QString path(Page page);
// Opens the page of the desktop Quorvex runs on in the user's browser;
// false when nothing could open it.
bool open();

} // namespace helppage
