// One of every simulated service, wired together, handed out as a platform::Desktop.
#pragma once

#include "platform/Desktop.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimApplications.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimEventLog.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimPermissions.h"
#include "platform/sim/SimSettingsStore.h"
#include "platform/sim/SimWindowServer.h"

#include <vector>

namespace platform::sim {

class SimDesktop {
public:
    SimDesktop() = default;
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    SimClock clock;
    SimMainQueue mainQueue{clock};
    SimSettingsStore settings;
    SimKeyboard keyboard;
    SimEventLog events;
    SimWindowServer windowServer;
    SimApplications applications{events};
    SimAccessibility accessibility{events};
    SimPermissions permissions;

    platform::Desktop desktop()
    {
        return platform::Desktop{mainQueue,  clock,        settings,      keyboard,
                                 windowServer, applications, accessibility, permissions};
    }

    // A well-behaved window everywhere at once: in the complete list (and the
    // on-screen one when it is on screen), capturable, its process running as
    // a regular application, and an accessibility element named "w<number>"
    // that knows its number, frame and title. Lists are rebuilt in the order
    // windows were added, front-most first.
    SimAXElementRef addWindow(const SimWindow& window);
    // Takes a window out of both lists (its process and element stay).
    void removeWindow(std::uint32_t number);

    const std::vector<SimWindow>& windows() const { return windows_; }

private:
    void publishLists();
    std::vector<SimWindow> windows_;
};

} // namespace platform::sim
