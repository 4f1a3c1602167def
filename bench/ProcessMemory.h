// Resident memory of another process, from /proc.
#pragma once

#include <sys/types.h>

namespace bench {

struct Memory {
    double rssMiB = 0;  // VmRSS: resident now
    double peakMiB = 0; // VmHWM: the most it was ever resident
};

Memory memoryOf(pid_t pid);

} // namespace bench
