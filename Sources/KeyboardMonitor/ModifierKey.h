// The three keys that can trigger the switcher, with everything that differs
// between them: stored name, the name a Linux keyboard gives it, key codes
// and event flag.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class ModifierKey { option, control, command };

namespace modifierkey {

inline constexpr std::array<ModifierKey, 3> allCases{ModifierKey::option, ModifierKey::control, ModifierKey::command};

// The persisted form and list identity: "Option", "Control", "Command".
std::string_view rawValue(ModifierKey key);
inline std::string_view id(ModifierKey key) { return rawValue(key); }
// The key's name on a Linux keyboard: "Alt", "Ctrl", "Super".
std::string_view keyName(ModifierKey key);
std::int64_t leftKeyCode(ModifierKey key);
std::int64_t rightKeyCode(ModifierKey key);
std::uint64_t flagMask(ModifierKey key);

// Exact, case-sensitive match of a raw value; anything else is none.
std::optional<ModifierKey> fromRawValue(std::string_view text);

} // namespace modifierkey
