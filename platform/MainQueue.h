// The main thread's work queue: items run one per turn, strictly in post order.
#pragma once

#include <functional>

namespace platform {

class MainQueue {
public:
    using Work = std::function<void()>;
    virtual ~MainQueue() = default;

    // Runs `work` in a later turn, never inside this call.
    virtual void async(Work work) = 0;
    // Runs `work` in the first turn at least `seconds` from now.
    virtual void asyncAfter(double seconds, Work work) = 0;
};

} // namespace platform
