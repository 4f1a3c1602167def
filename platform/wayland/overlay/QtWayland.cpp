// Qt's Wayland objects by name, as its Wayland plugin hands them out.
#include "platform/wayland/overlay/QtWayland.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace platform::wayland::qtwayland {

namespace {
// Casts the untyped pointers of Qt's platform interface to wl_ types. Each lookup goes through
// native(), which gives null off Wayland, so one null check covers that case too.
QPlatformNativeInterface* native()
{
    return isActive() ? QGuiApplication::platformNativeInterface() : nullptr;
}
} // namespace

bool isActive()
{
    // qGuiApp is tested first, so asking before the application object exists gives false.
    return qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

wl_display* display()
{
    QPlatformNativeInterface* ni = native();
    return ni ? static_cast<wl_display*>(ni->nativeResourceForIntegration("wl_display")) : nullptr;
}

wl_surface* surface(QWindow& window)
{
    QPlatformNativeInterface* ni = native();
    // handle() is null until the platform window is created; the result is then null without a
    // lookup.
    return ni && window.handle() ? static_cast<wl_surface*>(ni->nativeResourceForWindow("surface", &window))
                                 : nullptr;
}

wl_output* output(QScreen* screen)
{
    QPlatformNativeInterface* ni = native();
    return ni && screen ? static_cast<wl_output*>(ni->nativeResourceForScreen("output", screen)) : nullptr;
}

} // namespace platform::wayland::qtwayland
