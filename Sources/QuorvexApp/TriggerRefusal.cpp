// The one line a refused trigger request prints.
#include "Sources/QuorvexApp/TriggerRefusal.h"

#include "Sources/KeyboardMonitor/TapFailureText.h"

namespace triggerrefusal {

std::string onWayland(const KeyboardMonitor& monitor)
{
    // An empty description means no tap failure to report, so the stopped switcher is given as the
    // cause below.
    const std::string why = tapfailure::describe(monitor.tapFailure.get(), monitor.activeModifier());
    if (!why.empty())
        return "Quorvex is running but cannot switch: " + why + ".";
    return "Quorvex is running but its switcher is stopped: press Start in its settings (quorvex --settings).";
}

std::string onX11(ModifierKey modifier)
{
    // keyName() gives a string_view, which is turned into a std::string so that the pieces can be
    // joined with +.
    return "Quorvex on X11 sees " + std::string(modifierkey::keyName(modifier))
        + "+Tab itself: --next and --previous are for the bindings of Wayland compositors.";
}

} // namespace triggerrefusal
