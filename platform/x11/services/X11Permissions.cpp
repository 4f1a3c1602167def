// Permission checks from the display's extensions and the server's kind.
#include "platform/x11/services/X11Permissions.h"

#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/keyboard/KeyboardAccess.h"

namespace platform::x11 {

platform::KeyboardAccessProblem X11Permissions::keyboardAccessProblem()
{
    using Problem = platform::KeyboardAccessProblem;
    if (!conn_.ok())
        return Problem::noDisplay;
    // The keyboard tap's own rule, so the settings window never disagrees
    // with the tap about an X server started from a Wayland desktop.
    switch (kbd::keyboardAccess(conn_.get())) {
    case platform::TapFailure::Cause::noXInput2:
        return Problem::noXInput2;
    case platform::TapFailure::Cause::waylandSession:
        return Problem::waylandSession;
    default:
        return Problem::none;
    }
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
