// Reads of /proc for process existence and names, the same on every desktop.
#include "platform/xdg/ProcFs.h"

#include <fstream>
#include <limits>
#include <sstream>

namespace platform::xdg {

bool processExists(std::int32_t pid)
{
    if (pid <= 0)
        return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string stat = ss.str();
    // "pid (comm) S ...": the name may hold spaces and parentheses, the state
    // follows the last ')'. A zombie has ended; only its parent has yet to notice.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

std::string processName(std::int32_t pid)
{
    if (pid <= 0)
        return {};
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    // The kernel caps comm at 15 bytes; anything longer is not what we asked for.
    if (name.size() > 64)
        name.resize(64);
    return name;
}

std::optional<std::int32_t> livingProcess(std::uint64_t serial)
{
    if (serial == 0 || serial > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    const auto pid = static_cast<std::int32_t>(serial);
    return processExists(pid) ? std::optional(pid) : std::nullopt;
}

int processSerial(std::int32_t pid, platform::ProcessSerialNumber& psn)
{
    if (!processExists(pid))
        return platform::processNotFound;
    psn.value = static_cast<std::uint64_t>(pid);
    return 0;
}

} // namespace platform::xdg
