// What Quorvex may do on this display: see keys and raise windows (an X11
// display with XInput2, outside a Wayland session), and take window pictures
// (Composite and Render). Linux asks nobody; requesting only checks again.
#pragma once

#include "platform/Permissions.h"

namespace platform::x11 {

class X11Connection;

class X11Permissions : public platform::Permissions {
public:
    explicit X11Permissions(X11Connection& conn) : conn_(conn) {}

    bool isAccessibilityTrusted(bool prompt) override;
    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;
    platform::KeyboardAccessProblem keyboardAccessProblem() override;
    platform::PictureAccessProblem pictureAccessProblem() override;

    // A Wayland session hides other programs' keys from X11 clients.
    static bool isWaylandSession();

private:
    X11Connection& conn_;
};

} // namespace platform::x11
