// A clock the tests set and advance by hand.
#pragma once

#include "platform/Clock.h"

namespace platform::sim {

class SimClock : public platform::Clock {
public:
    double uptime() const override
    {
        ++reads_;
        return now_;
    }
    // The time as the simulation itself keeps it (the main queue's due
    // times): not a read by the program under test.
    double peek() const { return now_; }
    void set(double seconds) { now_ = seconds; }
    void advance(double seconds) { now_ += seconds; }
    // How often the program read the clock.
    int reads() const { return reads_; }

private:
    double now_ = 1000.0;
    mutable int reads_ = 0;
};

} // namespace platform::sim
