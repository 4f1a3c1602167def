// Construction order of the X11 window services.
#include "platform/x11/services/WindowServices.h"

#include "platform/x11/clients/CompoundText.h"

namespace platform::x11 {

WindowServices::WindowServices(const std::string& display)
    : connection_(display),
      scanner_(connection_),
      themedIcons_(IconReader::kIconSize),
      focusHistory_(connection_),
      icons_(connection_, desktopEntries_, themedIcons_),
      downscaler_(connection_, ScaleFilter::halving),
      tracker_(connection_, downscaler_),
      capture_(connection_, tracker_, downscaler_, icons_),
      activator_(connection_),
      windowServer_(connection_, scanner_, tracker_, capture_, desktopEntries_, focusHistory_),
      applications_(connection_, scanner_, icons_, activator_),
      accessibility_(connection_, scanner_, activator_),
      permissions_(connection_)
{
    // The title decoder's converters come from disk: opened now, not in a session.
    prepareCompoundText();
}

} // namespace platform::x11
