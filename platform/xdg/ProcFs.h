// What /proc tells about a process: whether it exists and its short name.
#pragma once

#include "platform/Applications.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::xdg {

bool processExists(std::int32_t pid);
// The kernel's short name of the process (/proc/<pid>/comm), empty when unknown.
std::string processName(std::int32_t pid);
// The process a serial number handed out by getProcessForPID stands for,
// while it lives: a serial is a pid, but any number may come back.
std::optional<std::int32_t> livingProcess(std::uint64_t serial);
// getProcessForPID on /proc: the pid is the serial, while the process exists.
int processSerial(std::int32_t pid, platform::ProcessSerialNumber& psn);

} // namespace platform::xdg
