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

platform::KeyboardAccessProblem X11Permissions::keyboardAccessProblem()
{
    using Problem = platform::KeyboardAccessProblem;
    if (!conn_.ok())
        return Problem::noDisplay;
    if (!conn_.extensions().xinput2)
        return Problem::noXInput2;
    return isWaylandSession() ? Problem::waylandSession : Problem::none;
}

platform::PictureAccessProblem X11Permissions::pictureAccessProblem()
{
    using Problem = platform::PictureAccessProblem;
    if (!conn_.ok())
        return Problem::noDisplay;
    const bool composite = conn_.extensions().composite;
    const bool render = conn_.extensions().render;
    if (!composite && !render)
        return Problem::noCompositeOrRender;
    if (!composite)
        return Problem::noComposite;
    return render ? Problem::none : Problem::noRender;
}

bool X11Permissions::isAccessibilityTrusted(bool)
{
    return keyboardAccessProblem() == platform::KeyboardAccessProblem::none;
}

bool X11Permissions::preflightScreenCaptureAccess()
{
    return pictureAccessProblem() == platform::PictureAccessProblem::none;
}

bool X11Permissions::requestScreenCaptureAccess()
{
    return preflightScreenCaptureAccess();
}

} // namespace platform::x11
