// Reads VmRSS and VmHWM from /proc/<pid>/status.
#include "bench/ProcessMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// Scans the process's status text line by line as a key and a number, and turns the two wanted
// values from kB into MiB; a figure that is not found stays 0.
Memory memoryOf(pid_t pid)
{
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        double kib = 0;
        fields >> key >> kib;
        if (key == "VmRSS:")
            memory.rssMiB = kib / 1024.0;
        else if (key == "VmHWM:")
            memory.peakMiB = kib / 1024.0;
    }
    return memory;
}

} // namespace bench
