// Seconds since boot, as a double that never goes backward.
#pragma once

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double uptime() const = 0;
};

} // namespace platform
