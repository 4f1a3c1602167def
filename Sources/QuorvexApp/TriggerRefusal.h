// What `quorvex --next` / `--previous` is told when the running Quorvex
// cannot act on it: one line, with the real cause.
#pragma once

#include "Sources/KeyboardMonitor/KeyboardMonitor.h"

#include <string>

namespace triggerrefusal {

// On Wayland, where the triggers feed the keyboard tap: why it takes none
// now (its keys are not Quorvex's, or the switcher is stopped).
std::string onWayland(const KeyboardMonitor& monitor);
// On X11 Quorvex sees the trigger itself; nothing takes these requests.
std::string onX11(ModifierKey modifier);

} // namespace triggerrefusal
