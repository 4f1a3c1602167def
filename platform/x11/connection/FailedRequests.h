// Which requests of the connection failed, by sequence number, so that one
// failure in a pipelined batch is charged to the request that made it and to
// no other.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <deque>

namespace platform::x11 {

class FailedRequests {
public:
    // Keeps the errors among the events handed to it.
    void onEvent(const xcb_generic_event_t& event);
    // Whether a request numbered `first` to `last` (both included) failed.
    bool anyIn(std::uint32_t first, std::uint32_t last) const;
    // Whether a request numbered `first` or later failed.
    bool anySince(std::uint32_t first) const { return anyIn(first, UINT32_MAX); }

private:
    // Ascending; the oldest are dropped past a bound, long after anyone asks.
    std::deque<std::uint32_t> recent_;
};

} // namespace platform::x11
