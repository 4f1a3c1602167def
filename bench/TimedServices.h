// Window services that forward to the real ones and add up, per kind of
// call, the milliseconds spent in them: where a refresh's time goes.
#pragma once

#include "platform/Applications.h"
#include "platform/WindowServer.h"

namespace bench {

struct CallTimes {
    double lists = 0, pictures = 0, screens = 0, applications = 0;
};

// Both add to whatever `into` points at when a call is made, so one pair of
// wrappers can fill a cold and then a warm account.
class TimedWindowServer : public platform::WindowServer {
public:
    TimedWindowServer(platform::WindowServer& inner, CallTimes*& into) : inner_(inner), into_(into) {}
    platform::Value copyWindowList(std::uint32_t option) override;
    platform::ImageRef createWindowImage(std::uint32_t id) override;
    void prepareWindowImages(const std::vector<std::uint32_t>& ids) override;
    std::vector<platform::Rect> screens() override;
    std::optional<platform::Rect> mainScreen() override { return inner_.mainScreen(); }

private:
    platform::WindowServer& inner_;
    CallTimes*& into_;
};

class TimedApplications : public platform::Applications {
public:
    TimedApplications(platform::Applications& inner, CallTimes*& into) : inner_(inner), into_(into) {}
    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
    std::optional<platform::ActivationPolicy> activationPolicy(std::int32_t pid) override;
    int getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn) override
    {
        return inner_.getProcessForPID(pid, psn);
    }
    int setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t options) override
    {
        return inner_.setFrontProcessWithOptions(psn, options);
    }

private:
    platform::Applications& inner_;
    CallTimes*& into_;
};

} // namespace bench
