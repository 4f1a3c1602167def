// What Quorvex may do on this Wayland compositor: by what it offers, asked once at start.
#pragma once

#include "platform/Permissions.h"
#include "platform/wayland/desktop/CompositorProbe.h"

namespace platform {
class Keyboard;
}

namespace platform::wayland {

// "Trusted" = the window list and an overlay to take a session's keys are
// offered and the trigger can be bound (sway's IPC answers, or another
// compositor's own binding runs the trigger commands); pictures = screencopy.
// Nobody is asked; requesting only checks again.
class WaylandPermissions : public platform::Permissions {
public:
    WaylandPermissions(CompositorOffer offer, platform::Keyboard& keyboard, bool overlay);

    bool isAccessibilityTrusted(bool prompt) override;
    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;
    platform::KeyboardAccessProblem keyboardAccessProblem() override;
    platform::PictureAccessProblem pictureAccessProblem() override;

private:
    CompositorOffer offer_;
    platform::Keyboard& keyboard_;
    bool overlay_;
};

} // namespace platform::wayland
