// What Quorvex may do on this display: see keys and raise windows (the
// keyboard tap's rule: XInput 2.1 or later, not Xwayland), and take window
// pictures (Composite and Render). Linux asks nobody; requesting only checks
// again.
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

private:
    X11Connection& conn_;
};

} // namespace platform::x11
