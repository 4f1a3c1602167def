// Why the keyboard tap is not running, as one plain sentence for the log and
// for the settings window.
#pragma once

#include "Sources/KeyboardMonitor/ModifierKey.h"
#include "platform/Keyboard.h"

#include <string>

namespace tapfailure {

// For example "Alt+Tab is taken by another program (Openbox)"; empty for a
// tap that works. `modifier` is the trigger the failure is about.
std::string describe(const platform::TapFailure& failure, ModifierKey modifier);

} // namespace tapfailure
