// Translation of X keycodes into the recognizer's key codes and flags.
#include "platform/x11/keyboard/KeyMap.h"

#include "platform/Keyboard.h"
#include "platform/x11/connection/Xcb.h"

#include <initializer_list>

namespace platform::x11::kbd {

namespace {

// Builds a table indexed by X keycode from the server's keysym and modifier tables, and converts
// modifier flags to X masks and back. read fetches both tables and passes them to the constructor,
// which gives each keycode a fallback code, then names Tab and Escape, then lets the modifier rows
// override code and flag. Later steps overwrite earlier ones, so their order decides the outcome
// for a key that qualifies twice.
constexpr xcb_keysym_t symTab = 0xff09;
constexpr xcb_keysym_t symEscape = 0xff1b;
constexpr xcb_keysym_t symNumLock = 0xff7f;

// Right-hand modifier keysyms: Shift_R, Control_R, Meta_R, Alt_R, Super_R, Hyper_R.
bool isRightHand(xcb_keysym_t sym)
{
    for (xcb_keysym_t right : {0xffe2u, 0xffe4u, 0xffe8u, 0xffeau, 0xffecu, 0xffeeu}) {
        if (sym == right)
            return true;
    }
    return false;
}

// The modifier rows that carry a recognizer flag, with their key codes.
struct FlagRow {
    // Index into the server's modifier mapping; it must agree with xMask, which is 1 << row: row 6
    // is Mod4, 0x40.
    int row;
    std::uint16_t xMask;
    std::uint64_t flag;
    std::int64_t left;
    std::int64_t right;
};

constexpr FlagRow flagRows[] = {
    {0, XCB_MOD_MASK_SHIFT, 0x20000, 56, 60},
    {2, XCB_MOD_MASK_CONTROL, 0x40000, 59, 62},
    {3, XCB_MOD_MASK_1, 0x80000, 58, 61},
    {6, XCB_MOD_MASK_4, 0x100000, 55, 54},
};

} // namespace

KeyMap::KeyMap()
{
    // Keycode 38 starts as 0x1026, so no untouched key can be mistaken for Tab, Escape or a
    // modifier.
    for (int k = 0; k < 256; ++k)
        keys_[static_cast<std::size_t>(k)].code = otherKeyBase + k;
}

KeyMap::KeyMap(xcb_keycode_t minKeycode, int keysymsPerKeycode, const std::vector<xcb_keysym_t>& keysyms,
               int keycodesPerModifier, const std::vector<xcb_keycode_t>& modifierKeycodes)
    : KeyMap()
{
    // A key is named by its first keysym: layouts often leave the first
    // column empty for keys that only exist on a higher level.
    std::array<xcb_keysym_t, 256> name{};
    if (keysymsPerKeycode > 0) {
        // The division drops an incomplete last group, so the inner loop cannot read past the end.
        // With minKeycode 8 and 4 keysyms per keycode, keycode 23 is i = 15 and reads entries 60
        // to 63.
        const std::size_t count = keysyms.size() / static_cast<std::size_t>(keysymsPerKeycode);
        for (std::size_t i = 0; i < count && minKeycode + i < 256; ++i) {
            for (int j = 0; j < keysymsPerKeycode; ++j) {
                const xcb_keysym_t sym = keysyms[i * static_cast<std::size_t>(keysymsPerKeycode) + static_cast<std::size_t>(j)];
                if (sym != 0) {
                    name[minKeycode + i] = sym;
                    break;
                }
            }
        }
    }
    for (std::size_t k = 0; k < 256; ++k) {
        if (name[k] == symTab)
            keys_[k].code = platform::event::keyTab;
        else if (name[k] == symEscape)
            keys_[k].code = platform::event::keyEscape;
    }

    auto keycodeAt = [&](int row, int i) -> xcb_keycode_t {
        // A table shorter than 8 full rows reads as unused entries beyond its end.
        const std::size_t at = static_cast<std::size_t>(row * keycodesPerModifier + i);
        return at < modifierKeycodes.size() ? modifierKeycodes[at] : xcb_keycode_t{0};
    };
    // Any key in the modifier mapping reports as a flags change; only the
    // four rows below carry a flag. A key listed in two rows keeps the first
    // of those four.
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < keycodesPerModifier; ++i) {
            if (const xcb_keycode_t kc = keycodeAt(row, i))
                keys_[kc].modifier = true;
        }
    }
    // Walked backwards so that the earliest row is written last and wins: a key listed under both
    // Shift and Mod4 ends with flag 0x20000 and a Shift code.
    for (auto it = std::rbegin(flagRows); it != std::rend(flagRows); ++it) {
        for (int i = 0; i < keycodesPerModifier; ++i) {
            const xcb_keycode_t kc = keycodeAt(it->row, i);
            if (kc == 0)
                continue;
            keys_[kc].flag = it->flag;
            keys_[kc].code = isRightHand(name[kc]) ? it->right : it->left;
        }
    }
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < keycodesPerModifier; ++i) {
            const xcb_keycode_t kc = keycodeAt(row, i);
            // The row tells the bit: Num_Lock in row 4 (Mod2) gives 0x10. If it sits in several
            // rows, the last one is kept.
            if (kc != 0 && name[kc] == symNumLock)
                numLockMask_ = static_cast<std::uint16_t>(1u << row);
        }
    }
}

KeyMap KeyMap::read(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two. Keycodes 8 to 255 make a count of 248, which fits the request's single byte.
    auto keyboardCookie = xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count));
    auto modifierCookie = xcb_get_modifier_mapping(c);
    Reply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(c, keyboardCookie, nullptr));
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(c, modifierCookie, nullptr));
    if (!keyboard || !modifiers)
        return KeyMap();

    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    const int symCount = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
    const xcb_keycode_t* mods = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int modCount = xcb_get_modifier_mapping_keycodes_length(modifiers.get());
    // The vectors copy the data, since syms and mods point into replies that are freed on return.
    return KeyMap(setup->min_keycode, keyboard->keysyms_per_keycode, std::vector<xcb_keysym_t>(syms, syms + symCount),
                  modifiers->keycodes_per_modifier, std::vector<xcb_keycode_t>(mods, mods + modCount));
}

std::vector<xcb_keycode_t> KeyMap::keycodesFor(std::int64_t code) const
{
    std::vector<xcb_keycode_t> out;
    for (int k = 0; k < 256; ++k) {
        if (keys_[static_cast<std::size_t>(k)].code == code)
            out.push_back(static_cast<xcb_keycode_t>(k));
    }
    return out;
}

// Flags without a row are ignored: 0x120000 gives Shift and Mod4, 0x41.
std::uint16_t KeyMap::xMaskFor(std::uint64_t flags)
{
    std::uint16_t mask = 0;
    for (const auto& row : flagRows) {
        if (flags & row.flag)
            mask = static_cast<std::uint16_t>(mask | row.xMask);
    }
    return mask;
}

// Lock and Num Lock bits drop out because no row has them: state 0x50, Mod4 with Mod2, gives just
// 0x100000.
std::uint64_t KeyMap::flagsFor(std::uint16_t xState)
{
    std::uint64_t flags = 0;
    for (const auto& row : flagRows) {
        if (xState & row.xMask)
            flags |= row.flag;
    }
    return flags;
}

} // namespace platform::x11::kbd
