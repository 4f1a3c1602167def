// The three user settings as they sit in the store: their keys, and what a
// stored value of any kind reads as.
#pragma once

#include "Sources/KeyboardMonitor/ModifierKey.h"
#include "platform/SettingsStore.h"
#include "platform/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace preferences {

inline constexpr const char* includeOtherSpacesKey = "includeOtherSpaces";
inline constexpr const char* includeOtherScreensKey = "includeOtherScreens";
inline constexpr const char* modifierKeyKey = "modifierKey";

// A Boolean read of whatever is stored; nothing stored is false.
bool boolValue(const std::optional<platform::Value>& stored);
// The same rule for text alone, which is what a settings file gives back.
bool boolFromText(std::string_view text);

// The modifier a stored value names: exactly one of the three raw values, or
// Command for anything else (wrong kind, other spelling, nothing).
ModifierKey modifierKeyValue(const std::optional<platform::Value>& stored);

// An inclusion flag at start-up: true is filled in when nothing is stored,
// then the stored value is read as a Boolean.
bool loadInclusion(platform::SettingsStore& store, const std::string& key);

} // namespace preferences
