// `quorvex --next` and `--previous`: handed to the running Quorvex, never starting one.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace instance {

// The channel names a running Quorvex of this session may listen under, in
// the order they are tried: its Wayland compositor's, then its X display's.
std::vector<std::string> sessionNames(const std::string& waylandDisplay, const std::string& display);

struct TriggerResult {
    int status = 1;
    // Empty when delivered; otherwise the one line for the user.
    std::string line;
};

// Sends "next" or "previous" to the first running Quorvex found under
// `names` in `directory`.
TriggerResult sendTrigger(const std::string& directory, const std::vector<std::string>& names, bool previous,
                          std::chrono::milliseconds bound);

} // namespace instance
