// Builds the Wayland window services in dependency order.
#include "platform/wayland/services/WaylandWindowServices.h"

namespace platform::wayland {

// Hands one connection, and the snapshots and activator built on it, to the services by reference;
// members are constructed in the header's declaration order, so each must be declared after those
// it takes.
WaylandWindowServices::WaylandWindowServices(WindowPlaces& places, const std::string& socket)
    : connection_(socket),
      themedIcons_(WaylandApplications::kIconSize),
      snapshots_(connection_, places),
      pictures_(connection_),
      activator_(connection_),
      windowServer_(connection_, snapshots_, pictures_, desktopEntries_),
      applications_(connection_, snapshots_, activator_, desktopEntries_, themedIcons_),
      accessibility_(connection_, snapshots_, activator_)
{
}

} // namespace platform::wayland
