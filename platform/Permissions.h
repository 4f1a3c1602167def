// The two things Quorvex must be allowed: seeing keys and raising windows
// (accessibility), and taking window pictures (screen capture), and what
// stands in the way of each when it is missing.
#pragma once

namespace platform {

// Why other programs' keys cannot be seen and taken here.
enum class KeyboardAccessProblem {
    none,
    noDisplay,      // no X server answers on $DISPLAY
    noXInput2,      // the server lacks XInput 2
    waylandSession, // the X server is Wayland's, which sees only X clients' keys
    // On a Wayland compositor:
    noOverlay,          // no zwlr_layer_shell_v1: nothing can take the keys of a session
    noCompositorIpc,    // sway's IPC ($SWAYSOCK) refuses or does not answer: the trigger cannot be bound
};

// Why window pictures cannot be taken here.
enum class PictureAccessProblem {
    none,
    noDisplay,
    noComposite,
    noRender,
    noCompositeOrRender,
    noScreencopy, // the Wayland compositor offers no zwlr_screencopy_manager_v1
};

class Permissions {
public:
    virtual ~Permissions() = default;

    virtual bool isAccessibilityTrusted(bool prompt) = 0;
    virtual bool preflightScreenCaptureAccess() = 0;
    virtual bool requestScreenCaptureAccess() = 0;

    // The cause behind a false answer of the two checks above; none when
    // access is there. Never prompts.
    virtual KeyboardAccessProblem keyboardAccessProblem() = 0;
    virtual PictureAccessProblem pictureAccessProblem() = 0;
};

} // namespace platform
