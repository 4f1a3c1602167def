// Qt's own Wayland objects, reached through its platform native interface.
#pragma once

struct wl_display;
struct wl_output;
struct wl_surface;
class QScreen;
class QWindow;

namespace platform::wayland::qtwayland {

// Whether Qt runs on its Wayland plugin.
bool isActive();
// Qt's connection; null when Qt is not on Wayland.
wl_display* display();
// The window's surface; exists from QWindow::create() on, gone after hide().
wl_surface* surface(QWindow& window);
// The output of a screen; null for Qt's placeholder screen.
wl_output* output(QScreen* screen);

} // namespace platform::wayland::qtwayland
