// Finds the running Quorvex of this session by its lock and hands it one line.
#include "Sources/QuorvexApp/TriggerRequest.h"

#include "Sources/QuorvexApp/DisplayName.h"
#include "Sources/QuorvexApp/InstanceChannel.h"

namespace instance {

// An unset variable adds no name, so the result holds zero to two entries. The names are put in
// canonical form because they are used to look up the channel.
std::vector<std::string> sessionNames(const std::string& waylandDisplay, const std::string& display)
{
    std::vector<std::string> names;
    if (!waylandDisplay.empty())
        names.push_back(canonicalWaylandDisplay(waylandDisplay));
    if (!display.empty())
        names.push_back(canonicalDisplay(display));
    return names;
}

TriggerResult sendTrigger(const std::string& directory, const std::vector<std::string>& names, bool previous,
                          std::chrono::milliseconds bound)
{
    for (const std::string& name : names) {
        const InstanceChannel channel(directory, name);
        // A name with no running instance is passed over. The first one that runs settles the
        // outcome, as each reply below returns.
        if (!channel.running())
            continue;
        // Stays 0 unless forward() fills it in, and the message then omits it. With 4120 it reads
        // "Quorvex is running (pid 4120) but does not answer."
        pid_t pid = 0;
        std::string refusal;
        switch (channel.forward(previous ? "previous" : "next", bound, pid, &refusal)) {
        case InstanceChannel::Reply::taken:
            return {0, {}};
        case InstanceChannel::Reply::refused:
            return {1, refusal};
        case InstanceChannel::Reply::noAnswer:
            return {1, "Quorvex is running" + (pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string())
                           + " but does not answer."};
        case InstanceChannel::Reply::notOurs:
            return {1, "Quorvex was not told: " + channel.socketPath() + " is answered by another user's program."};
        }
    }
    // Getting here means no name had a running instance; an empty list gets its own message, since
    // nothing could be looked up.
    if (names.empty())
        return {1, "Quorvex is not running: neither WAYLAND_DISPLAY nor DISPLAY is set."};
    return {1, "Quorvex is not running in this session; start it first (quorvex)."};
}

} // namespace instance
