// Instrumentation: the round trips the window services made (each wait for
// the replies of one batch), read by tests and the benchmarks.
#pragma once

#include <cstdint>

namespace platform::x11 {

class RoundTrips {
public:
    void count() { ++total_; }
    std::uint64_t total() const { return total_; }

private:
    std::uint64_t total_ = 0;
};

} // namespace platform::x11
