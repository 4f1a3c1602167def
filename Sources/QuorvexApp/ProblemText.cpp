// The sentences behind each cause.
#include "Sources/QuorvexApp/ProblemText.h"

namespace problemtext {

// Maps each problem to a fixed sentence, with an empty string as the sign that there is nothing to
// show.
QString keyboardAccess(platform::KeyboardAccessProblem problem)
{
    using Problem = platform::KeyboardAccessProblem;
    // There is no default label, so compiler warnings can reveal an enumerator added without a
    // sentence.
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
    case Problem::noOverlay:
        return QStringLiteral("The compositor offers no overlay surfaces (zwlr_layer_shell_v1), "
                              "so the switcher cannot take the keys of a session.");
    // One sentence covers both a refused connection and a silent socket, because this enum has a
    // single value for the two; the launch alert has a separate text for each.
    case Problem::noCompositorIpc:
        return QStringLiteral("sway's IPC socket (SWAYSOCK) refuses the connection or does not answer, so "
                              "Quorvex cannot bind its keys. Start Quorvex from within sway (exec quorvex in "
                              "sway's configuration).");
    }
    // Reached only by a value that no case lists; it keeps every path returning a string.
    return {};
}

// Follows the same pattern as keyboardAccess(), including the empty result for none.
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
    // The two missing extensions have a value of their own, so the row can name both in one line.
    case Problem::noCompositeOrRender:
        return QStringLiteral("The X server lacks the Composite and Render extensions.");
    // The only case here that also states the effect: icons stand in for the pictures.
    case Problem::noScreencopy:
        return QStringLiteral("The compositor offers no screen capture (zwlr_screencopy_manager_v1): "
                              "windows show their icons.");
    }
    return {};
}

} // namespace problemtext
