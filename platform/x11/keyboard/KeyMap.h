// The server's keyboard layout as the tap needs it: which X keycodes are Tab,
// Escape and the modifiers, and what each one is in the recognizer's codes.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <vector>

namespace platform::x11::kbd {

class KeyMap {
public:
    struct Key {
        std::int64_t code = 0;
        // The recognizer's flag this key holds down; 0 for most keys.
        std::uint64_t flag = 0;
        // Listed in the server's modifier mapping: reported as flags changes.
        bool modifier = false;
        bool operator==(const Key&) const = default;
    };

    // X keycodes that are none of the recognizer's keys become this plus the
    // keycode, well clear of every code the recognizer looks at.
    static constexpr std::int64_t otherKeyBase = 0x1000;

    KeyMap();
    // From the two tables the server answers with: `keysyms` holds
    // `keysymsPerKeycode` entries for each keycode from `minKeycode`;
    // `modifierKeycodes` holds 8 rows (Shift, Lock, Control, Mod1..Mod5) of
    // `keycodesPerModifier` entries, 0 meaning unused.
    KeyMap(xcb_keycode_t minKeycode, int keysymsPerKeycode, const std::vector<xcb_keysym_t>& keysyms,
           int keycodesPerModifier, const std::vector<xcb_keycode_t>& modifierKeycodes);

    // Reads both tables; a map without keys when the server does not answer.
    static KeyMap read(xcb_connection_t* connection);

    const Key& key(xcb_keycode_t keycode) const { return keys_[keycode]; }
    // Every X keycode that translates to `code` (Tab may sit on more than one).
    std::vector<xcb_keycode_t> keycodesFor(std::int64_t code) const;
    // The modifier bit Num_Lock sets, 0 when no key carries it.
    std::uint16_t numLockMask() const { return numLockMask_; }

    // The recognizer's modifier flags as X modifier bits. Shift,
    // Control, Alt (Mod1) and Super (Mod4) are the only ones with a flag.
    static std::uint16_t xMaskFor(std::uint64_t flags);
    // The other way: the flags an X modifier state (a key event's) carries.
    static std::uint64_t flagsFor(std::uint16_t xState);

    bool operator==(const KeyMap&) const = default;

private:
    std::array<Key, 256> keys_{};
    std::uint16_t numLockMask_ = 0;
};

} // namespace platform::x11::kbd
