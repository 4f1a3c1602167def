// What /proc tells about a process: whether it exists and its short name.
#pragma once

#include <cstdint>
#include <string>

namespace platform::xdg {

bool processExists(std::int32_t pid);
// The kernel's short name of the process (/proc/<pid>/comm), empty when unknown.
std::string processName(std::int32_t pid);

} // namespace platform::xdg
