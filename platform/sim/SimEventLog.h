// One ordered record of the calls that change the desktop (raising windows,
// fronting processes), shared by the simulated services so tests see their order.
#pragma once

#include "platform/Value.h"

#include <string>
#include <vector>

namespace platform::sim {

struct SimEventLog {
    std::vector<std::string> entries;

    void add(std::string entry) { entries.push_back(std::move(entry)); }
    void clear() { entries.clear(); }
};

// A short text for a logged value: true/false, numbers, text in quotes.
std::string describe(const platform::Value& value);

} // namespace platform::sim
