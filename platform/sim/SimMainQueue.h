// A main queue that tests run turn by turn; delayed work waits for the clock.
#pragma once

#include "platform/MainQueue.h"
#include "platform/sim/SimClock.h"

#include <cstdint>
#include <vector>

namespace platform::sim {

class SimMainQueue : public platform::MainQueue {
public:
    explicit SimMainQueue(SimClock& clock) : clock_(clock) {}

    void async(Work work) override;
    void asyncAfter(double seconds, Work work) override;

    // Runs the earliest due item; false when none is due.
    bool runOneTurn();
    // Runs turns until nothing is due; returns how many ran.
    int drain();
    // Advances the clock to each due time in turn and runs what falls due.
    int advanceAndDrain(double seconds);

    std::size_t pending() const { return items_.size(); }

private:
    struct Item {
        double due;
        std::uint64_t seq;
        Work work;
    };
    SimClock& clock_;
    std::vector<Item> items_;
    std::uint64_t nextSeq_ = 0;
};

} // namespace platform::sim
