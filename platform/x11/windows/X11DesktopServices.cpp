// Construction order of the X11 window services.
#include "X11DesktopServices.h"

namespace x11 {

// Builds the window services on one shared connection. Members are constructed in the header's
// declaration order, whatever the order here, so each must be declared after those it takes;
// destruction runs in reverse, the connection last.
X11DesktopServices::X11DesktopServices(const std::string& display)
    : connection_(display),
      scanner_(connection_),
      icons_(connection_),
      downscaler_(connection_, ScaleFilter::halving),
      tracker_(connection_, downscaler_),
      capture_(connection_, tracker_, downscaler_, icons_),
      activator_(connection_),
      windowServer_(connection_, scanner_, capture_),
      applications_(connection_, scanner_, icons_, activator_),
      accessibility_(connection_, scanner_, activator_),
      permissions_(connection_)
{
}

} // namespace x11
