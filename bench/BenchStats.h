// Median, 95th percentile and maximum of a series of timings, and the
// fixed-width cells the bench's table is made of.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Summary {
    double median = 0;
    double p95 = 0;
    double max = 0;
    std::size_t count = 0;
};

// None for an empty series.
std::optional<Summary> summarize(std::vector<double> values);

// "12.3 / 15.0 / 18.2 (30)": median / p95 / max and the number of samples.
std::string cell(const std::optional<Summary>& summary);
std::string ratioCell(const std::optional<Summary>& ours, const std::optional<Summary>& peer);

} // namespace bench
