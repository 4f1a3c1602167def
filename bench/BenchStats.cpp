// Order statistics by nearest rank.
#include "bench/BenchStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

// Sorts its own copy of a series and reads the median, 95th percentile and maximum from it; the
// two cell functions turn such summaries into table text, with "-" where there is no figure to
// show.
std::optional<Summary> summarize(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // Ranks count from one: 30 samples at 0.95 give ceil(28.5) = 29, so index 28. The clamp keeps
    // the rank inside the series.
    const auto rank = [&](double q) {
        const auto r = static_cast<std::size_t>(std::ceil(q * double(values.size())));
        return values[std::clamp<std::size_t>(r, 1, values.size()) - 1];
    };
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return Summary{median, rank(0.95), values.back(), n};
}

std::string cell(const std::optional<Summary>& s)
{
    if (!s)
        return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f (%zu)", s->median, s->p95, s->max, s->count);
    return text;
}

std::string ratioCell(const std::optional<Summary>& ours, const std::optional<Summary>& peer)
{
    if (!ours || !peer || peer->median <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ours->median / peer->median);
    return text;
}

} // namespace bench
