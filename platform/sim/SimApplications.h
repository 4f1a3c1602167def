// Simulated processes: their activation policy and icon, processes that have
// exited, and a record of fronting them in the shared event log.
#pragma once

#include "platform/Applications.h"
#include "platform/sim/SimEventLog.h"

#include <map>
#include <optional>
#include <vector>

namespace platform::sim {

struct SimProcess {
    platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::regular;
    platform::ImageRef icon;
    bool exited = false;
};

class SimApplications : public platform::Applications {
public:
    // The process services' answer for a process that does not exist.
    static constexpr int procNotFound = platform::processNotFound;

    explicit SimApplications(SimEventLog& log) : log_(log) {}

    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
    int getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn) override;
    int setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t options) override;

    void addProcess(std::int32_t pid, platform::ActivationPolicy policy = platform::ActivationPolicy::regular,
                    platform::ImageRef icon = nullptr);
    // The process is gone; every later query about it fails.
    void exitProcess(std::int32_t pid) { processes[pid].exited = true; }

    std::map<std::int32_t, SimProcess> processes;

    // Records: each runningApplication query, and the last process brought forward.
    std::vector<std::int32_t> lookups;
    std::optional<std::int32_t> frontPID;

private:
    bool isAlive(std::int32_t pid) const;
    SimEventLog& log_;
};

} // namespace platform::sim
