// Two permission switches that tests flip, with a record of every check and request.
#pragma once

#include "platform/Permissions.h"

#include <vector>

namespace platform::sim {

class SimPermissions : public platform::Permissions {
public:
    bool isAccessibilityTrusted(bool prompt) override
    {
        accessibilityChecks.push_back(prompt);
        return accessibilityTrusted;
    }
    bool preflightScreenCaptureAccess() override
    {
        ++screenCapturePreflights;
        return screenCaptureAllowed;
    }
    bool requestScreenCaptureAccess() override
    {
        ++screenCaptureRequests;
        return screenCaptureAllowed;
    }
    KeyboardAccessProblem keyboardAccessProblem() override
    {
        return accessibilityTrusted ? KeyboardAccessProblem::none : keyboardProblem;
    }
    PictureAccessProblem pictureAccessProblem() override
    {
        return screenCaptureAllowed ? PictureAccessProblem::none : pictureProblem;
    }

    bool accessibilityTrusted = true;
    bool screenCaptureAllowed = true;
    // The causes reported while the switch above is off.
    KeyboardAccessProblem keyboardProblem = KeyboardAccessProblem::noXInput2;
    PictureAccessProblem pictureProblem = PictureAccessProblem::noComposite;

    // The prompt flag of each accessibility check, in order.
    std::vector<bool> accessibilityChecks;
    int screenCapturePreflights = 0;
    int screenCaptureRequests = 0;
};

} // namespace platform::sim
