// The two things Quorvex must be allowed: seeing keys and raising windows
// (accessibility), and taking window pictures (screen capture).
#pragma once

namespace platform {

class Permissions {
public:
    virtual ~Permissions() = default;

    virtual bool isAccessibilityTrusted(bool prompt) = 0;
    virtual bool preflightScreenCaptureAccess() = 0;
    virtual bool requestScreenCaptureAccess() = 0;
};

} // namespace platform
