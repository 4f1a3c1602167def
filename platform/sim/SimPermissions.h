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

    bool accessibilityTrusted = true;
    bool screenCaptureAllowed = true;

    // The prompt flag of each accessibility check, in order.
    std::vector<bool> accessibilityChecks;
    int screenCapturePreflights = 0;
    int screenCaptureRequests = 0;
};

} // namespace platform::sim
