// The catalogue's refresh alone (enumeration, filter, the pictures there
// are) in this process, on the real X11 services, with the round trips it
// makes; the pictures it leaves to be taken are taken after each one, their
// time counted apart.
#pragma once

#include "bench/BenchStats.h"
#include "bench/TimedServices.h"

#include <cstddef>
#include <optional>
#include <string>

namespace bench {

struct RefreshFigures {
    std::optional<Summary> coldMs;
    std::optional<Summary> warmMs;
    std::optional<Summary> coldRoundTrips;
    std::optional<Summary> warmRoundTrips;
    std::optional<Summary> coldRequests;
    std::size_t listed = 0;
    // Mean time per refresh spent in each kind of call, cold and warm.
    CallTimes coldParts;
    CallTimes warmParts;
};

// Cold: a new catalogue each time (no thumbnail in its cache). Warm: the
// same catalogue again at once, every thumbnail still young.
RefreshFigures measureRefresh(const std::string& display, int runs);

} // namespace bench
