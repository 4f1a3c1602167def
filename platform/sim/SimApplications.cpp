// Simulated running applications and process activation.
#include "platform/sim/SimApplications.h"

#include <string>

namespace platform::sim {

namespace {
// Serial numbers are the pid offset into a range no pid reaches, so a
// mixed-up number is never mistaken for a pid.
constexpr std::uint64_t serialBase = 0x100000000ull;
} // namespace

// Keeps a table of simulated processes and brings them forward by serial number. A process counts
// as alive when it has an entry not marked exited, and lookups, serial requests and fronting all
// depend on that test. Both record and log entries are made before it, so failed calls are seen as
// well.
bool SimApplications::isAlive(std::int32_t pid) const
{
    auto it = processes.find(pid);
    return it != processes.end() && !it->second.exited;
}

void SimApplications::addProcess(std::int32_t pid, platform::ActivationPolicy policy, platform::ImageRef icon)
{
    processes[pid] = SimProcess{policy, std::move(icon), false};
}

std::optional<platform::RunningApplication> SimApplications::runningApplication(std::int32_t pid)
{
    lookups.push_back(pid);
    if (!isAlive(pid))
        return std::nullopt;
    const SimProcess& p = processes.at(pid);
    return platform::RunningApplication{p.activationPolicy, p.icon};
}

int SimApplications::getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn)
{
    log_.add("getProcessForPID " + std::to_string(pid));
    if (!isAlive(pid))
        return procNotFound;
    // Pid 42 becomes 0x10000002A. The unsigned cast keeps a negative pid within the low 32 bits.
    psn.value = serialBase + static_cast<std::uint32_t>(pid);
    return 0;
}

int SimApplications::setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t options)
{
    // A raw pid such as 42 lies below the base and is refused; the pid computed next is used only
    // when this holds.
    const bool isSerial = psn.value >= serialBase && psn.value - serialBase <= 0xFFFFFFFFull;
    const auto pid = static_cast<std::int32_t>(static_cast<std::uint32_t>(psn.value - serialBase));
    log_.add("setFrontProcess " + (isSerial ? std::to_string(pid) : std::string("?")) + " options "
             + std::to_string(options));
    if (!isSerial || !isAlive(pid))
        return procNotFound;
    frontPID = pid;
    return 0;
}

} // namespace platform::sim
