// The tap drivers' output that the end-to-end tests read: each keyboard
// monitor notification printed as "notify <name>".
#pragma once

#include "Sources/KeyboardMonitor/KeyboardMonitor.h"
#include "platform/Log.h"

#include <string>

namespace e2e {

inline void printNotifications(KeyboardMonitor& monitor)
{
    auto report = [](const char* name) { return [name] { platform::logLine(std::string("notify ") + name); }; };
    monitor.onModifierTab = report("onModifierTab");
    monitor.onModifierShiftTab = report("onModifierShiftTab");
    monitor.onModifierRelease = report("onModifierRelease");
    monitor.onTabWhileModifier = report("onTabWhileModifier");
    monitor.onShiftTabWhileModifier = report("onShiftTabWhileModifier");
    monitor.onEscape = report("onEscape");
}

} // namespace e2e
