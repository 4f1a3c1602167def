// Which key combinations a sway configuration binds in its default mode,
// read from the text sway hands out (variables not yet expanded, includes
// left as directives).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::wayland::sway {

// sway's modifier bits.
namespace modbit {
constexpr std::uint32_t shift = 1;
constexpr std::uint32_t lock = 2;
constexpr std::uint32_t ctrl = 4;
constexpr std::uint32_t mod1 = 8;
constexpr std::uint32_t mod2 = 16;
constexpr std::uint32_t mod3 = 32;
constexpr std::uint32_t mod4 = 64;
constexpr std::uint32_t mod5 = 128;
} // namespace modbit

struct KeyBinding {
    std::uint32_t modifiers = 0;
    // Lower-case keysym names; for bindcode a number stays as written.
    std::vector<std::string> keys;
    bool byCode = false;
    // It runs `quorvex --next` or `quorvex --previous` (by any path): the
    // user's own way to Quorvex's trigger.
    bool runsQuorvex = false;
    bool operator==(const KeyBinding&) const = default;
};

// The text of every file an `include` pattern names, in order; the pattern
// as written (variables expanded).
using IncludeReader = std::function<std::vector<std::string>(const std::string& pattern)>;

// bindsym and bindcode lines outside any mode but "default", after unbindsym
// and unbindcode, following includes at most a few levels deep.
std::vector<KeyBinding> defaultModeBindings(const std::string& config, const IncludeReader& includes = {});

// sway's bit for a modifier name ("Mod4", "ctrl", ...), 0 for any other word.
std::uint32_t modifierBit(const std::string& name);

struct TabCombinations {
    bool next = false;     // modifier + Tab
    bool previous = false; // modifier + Shift + Tab
    // Bound by the user to `quorvex --next` / `--previous`: not taken, and
    // not to be bound again by Quorvex either.
    bool userNext = false;
    bool userPrevious = false;
    bool escape = false;   // modifier + Escape, which a session binds while it lasts
};

// Which of modifier+Tab and modifier+Shift+Tab `bindings` already take, and
// which of them run Quorvex's own trigger.
TabCombinations takenTabCombinations(const std::vector<KeyBinding>& bindings, std::uint32_t modifier);

} // namespace platform::wayland::sway
