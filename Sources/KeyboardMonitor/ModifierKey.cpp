// The fixed table of trigger modifiers.
#include "Sources/KeyboardMonitor/ModifierKey.h"

namespace modifierkey {

namespace {
struct Row {
    std::string_view rawValue;
    std::string_view keyName;
    std::int64_t left;
    std::int64_t right;
    std::uint64_t mask;
};

// Rows stand in the order of the ModifierKey enumerators, because row() uses the enumerator's
// value as its index: command is 2 and must find "Command" third. Reordering either side alone
// would still compile but mix up names, key codes and masks.
constexpr Row rows[] = {
    {"Option", "Alt", 58, 61, 0x80000},
    {"Control", "Ctrl", 59, 62, 0x40000},
    {"Command", "Super", 55, 54, 0x100000},
};

const Row& row(ModifierKey key)
{
    return rows[static_cast<int>(key)];
}
} // namespace

std::string_view rawValue(ModifierKey key) { return row(key).rawValue; }
std::string_view keyName(ModifierKey key) { return row(key).keyName; }
std::int64_t leftKeyCode(ModifierKey key) { return row(key).left; }
std::int64_t rightKeyCode(ModifierKey key) { return row(key).right; }
std::uint64_t flagMask(ModifierKey key) { return row(key).mask; }

std::optional<ModifierKey> fromRawValue(std::string_view text)
{
    // The whole text must match, so "command" equals no row and ends in nullopt.
    for (ModifierKey key : allCases) {
        if (rawValue(key) == text)
            return key;
    }
    return std::nullopt;
}

} // namespace modifierkey
