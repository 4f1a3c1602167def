// Seconds since boot, suspend included, from CLOCK_BOOTTIME.
#pragma once

#include "platform/Clock.h"

#include <ctime>

namespace platform::qt {

class BootClock : public platform::Clock {
public:
    double uptime() const override
    {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
};

} // namespace platform::qt
