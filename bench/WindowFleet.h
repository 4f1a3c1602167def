// N light client windows on a private desktop, the way a working session
// has them: most on the current desktop, some on a second one, some
// minimized.
#pragma once

#include "tests/e2e/support/XSession.h"

#include <string>
#include <vector>

namespace bench {

class WindowFleet {
public:
    // Starts `count` test windows of `program` and waits until the window
    // manager manages all of them; false when they did not come up in time.
    bool open(e2e::XSession& session, const std::string& program, int count);

    int onSecondDesktop() const { return onSecondDesktop_; }
    int minimized() const { return minimized_; }

private:
    std::vector<e2e::Process> clients_;
    int onSecondDesktop_ = 0;
    int minimized_ = 0;
};

} // namespace bench
