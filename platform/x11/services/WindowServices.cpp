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
    // The window a window manager focuses when it shows a desktop is the
    // one used last there: an activation must not take that for the user's doing.
    activator_.setLastUsedOn([this](std::uint32_t desktop) {
        xcb_window_t last = XCB_WINDOW_NONE;
        std::uint64_t latest = 0;
        for (const ClientRecord& r : scanner_.lastScan().frontFirst) {
            if (!r.desktop || (*r.desktop != desktop && *r.desktop != 0xFFFFFFFFu))
                continue;
            if (const std::uint64_t at = focusHistory_.lastActivated(r.window); at > latest) {
                latest = at;
                last = r.window;
            }
        }
        return last;
    });
}

} // namespace platform::x11
