// The server's key map read once, and the keycodes the keyboard tests look
// up in it: a spare one to change, or the one carrying a keysym.
#pragma once

#include "tests/e2e/support/XSession.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace tapfixture {

// The server's key map as it stands: `per` keysyms for each keycode from
// `first` on.
struct Keymap {
    int first = 0;
    int per = 0;
    std::vector<xcb_keysym_t> syms;
};

inline Keymap readKeymap(e2e::XSession& session)
{
    xcb_connection_t* c = session.connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    Keymap map;
    if (!reply)
        return map;
    map.first = setup->min_keycode;
    map.per = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    map.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    free(reply);
    return map;
}

// The highest keycode without any keysym, 0 if there is none.
inline xcb_keycode_t spareKeycode(const Keymap& map)
{
    if (map.per <= 0)
        return 0;
    const int count = static_cast<int>(map.syms.size()) / map.per;
    for (int k = count - 1; k >= 0; --k) {
        bool empty = true;
        for (int j = 0; j < map.per; ++j)
            empty = empty && map.syms[static_cast<std::size_t>(k * map.per + j)] == 0;
        if (empty)
            return static_cast<xcb_keycode_t>(map.first + k);
    }
    return 0;
}

// The keycode carrying `keysym`, 0 if none does.
inline xcb_keycode_t keycodeOf(const Keymap& map, xcb_keysym_t keysym)
{
    for (std::size_t i = 0; i < map.syms.size(); ++i) {
        if (map.syms[i] == keysym)
            return static_cast<xcb_keycode_t>(map.first + static_cast<int>(i) / map.per);
    }
    return 0;
}

} // namespace tapfixture
