// The window services of a wlroots compositor on one connection of our
// own, built and torn down together. Without a compositor (or once it has
// gone) every service answers "nothing" instead of failing.
#pragma once

#include "platform/wayland/pictures/WindowPictures.h"
#include "platform/wayland/services/WaylandAccessibility.h"
#include "platform/wayland/services/WaylandActivator.h"
#include "platform/wayland/services/WaylandApplications.h"
#include "platform/wayland/services/WaylandWindowServer.h"
#include "platform/wayland/services/WindowSnapshots.h"
#include "platform/wayland/toplevels/WaylandConnection.h"
#include "platform/xdg/DesktopEntries.h"
#include "platform/xdg/ThemedIcons.h"

#include <string>

namespace platform::wayland {

class WindowPlaces;

class WaylandWindowServices {
public:
    // WAYLAND_DISPLAY's compositor when `socket` is empty. `places` must
    // outlive the services.
    explicit WaylandWindowServices(WindowPlaces& places, const std::string& socket = {});

    WaylandWindowServer& windowServer() { return windowServer_; }
    WaylandApplications& applications() { return applications_; }
    WaylandAccessibility& accessibility() { return accessibility_; }
    WaylandConnection& connection() { return connection_; }
    WaylandActivator& activator() { return activator_; }

private:
    WaylandConnection connection_;
    xdg::DesktopEntries desktopEntries_;
    xdg::ThemedIcons themedIcons_;
    WindowSnapshots snapshots_;
    WindowPictures pictures_;
    WaylandActivator activator_;
    WaylandWindowServer windowServer_;
    WaylandApplications applications_;
    WaylandAccessibility accessibility_;
};

} // namespace platform::wayland
