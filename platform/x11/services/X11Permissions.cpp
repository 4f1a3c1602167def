// Permission checks from the display's extensions and the session type.
#include "platform/x11/services/X11Permissions.h"

#include "platform/x11/connection/X11Connection.h"

#include <cstdlib>
#include <cstring>

namespace platform::x11 {

bool X11Permissions::isWaylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland);
}

bool X11Permissions::isAccessibilityTrusted(bool)
{
    return conn_.ok() && conn_.extensions().xinput2 && !isWaylandSession();
}

bool X11Permissions::preflightScreenCaptureAccess()
{
    return conn_.ok() && conn_.extensions().composite && conn_.extensions().render;
}

bool X11Permissions::requestScreenCaptureAccess()
{
    return preflightScreenCaptureAccess();
}

} // namespace platform::x11
