// The passive grabs that claim Tab and Shift+Tab with the trigger modifier
// before any application sees them, under every Lock/NumLock combination.
#pragma once

#include "platform/x11/keyboard/KeyMap.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace platform::x11::kbd {

// Only these exact combinations are claimed: with a further modifier held
// (Super+Ctrl+Tab) the Tab reaches the application as well as the tap.
class TriggerGrabs {
public:
    // Grabs every combination of `modifierMask`; false, holding nothing,
    // when the server refused any of them (another client holds it) or
    // the mask is empty (that would claim every plain Tab).
    bool take(xcb_connection_t* connection, xcb_window_t root, const KeyMap& map, std::uint16_t modifierMask);
    // Lets go of whatever is held; no round trip.
    void release(xcb_connection_t* connection, xcb_window_t root);

private:
    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };
    std::vector<Grab> held_;
};

} // namespace platform::x11::kbd
