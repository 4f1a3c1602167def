// Diagnostics: single lines on standard output, flushed at once so that a
// watching process sees them in order.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

inline void logLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace platform
