// Counts the X round trips one connection of this process makes, seen from
// libxcb itself: every request the process sends and every wait for a reply
// pass through here, whichever library made them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace bench {

// A wait is a new round trip when it is for a request sent after the last
// round trip began; the replies of a pipelined batch then count once, however
// many they are.
class RoundTripCounter {
public:
    // Starts counting the waits on `connection` (one at a time).
    static void watch(xcb_connection_t* connection);
    static void stop();
    // Round trips and requests since watch().
    static std::uint64_t roundTrips();
    static std::uint64_t requests();
};

} // namespace bench
