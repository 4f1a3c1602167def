// The sentences behind each cause.
#include "Sources/QuorvexApp/ProblemText.h"

namespace problemtext {

QString keyboardAccess(platform::KeyboardAccessProblem problem)
{
    using Problem = platform::KeyboardAccessProblem;
    switch (problem) {
    case Problem::none:
        return {};
    case Problem::noDisplay:
        return QStringLiteral("No X11 display could be opened.");
    case Problem::noXInput2:
        return QStringLiteral("The X server lacks the XInput 2 extension.");
    case Problem::waylandSession:
        return QStringLiteral("This is a Wayland session, which hides other programs' keys. "
                              "Log in to an X11 session.");
    }
    return {};
}

QString pictureAccess(platform::PictureAccessProblem problem)
{
    using Problem = platform::PictureAccessProblem;
    switch (problem) {
    case Problem::none:
        return {};
    case Problem::noDisplay:
        return QStringLiteral("No X11 display could be opened.");
    case Problem::noComposite:
        return QStringLiteral("The X server lacks the Composite extension.");
    case Problem::noRender:
        return QStringLiteral("The X server lacks the Render extension.");
    case Problem::noCompositeOrRender:
        return QStringLiteral("The X server lacks the Composite and Render extensions.");
    }
    return {};
}

} // namespace problemtext
