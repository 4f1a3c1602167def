// Running applications: whether a process is an ordinary application, its
// icon, and bringing it to the front.
#pragma once

#include "platform/Image.h"

#include <cstdint>
#include <optional>

namespace platform {

enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };

struct RunningApplication {
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    ImageRef icon;
};

struct ProcessSerialNumber {
    std::uint64_t value = 0;
};

constexpr std::uint32_t frontWindowOnly = 1;
// What the process services answer for a process that does not exist.
constexpr int processNotFound = -600;

class Applications {
public:
    virtual ~Applications() = default;

    // None when the process does not exist (any more).
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    // The same question without the icon, which may be costly to read: none
    // when the process does not exist.
    virtual std::optional<ActivationPolicy> activationPolicy(std::int32_t pid)
    {
        const auto app = runningApplication(pid);
        return app ? std::optional<ActivationPolicy>(app->activationPolicy) : std::nullopt;
    }
    // 0 on success, as the process services answer.
    virtual int getProcessForPID(std::int32_t pid, ProcessSerialNumber& psn) = 0;
    virtual int setFrontProcessWithOptions(const ProcessSerialNumber& psn, std::uint32_t options) = 0;
};

} // namespace platform
