// The passive grabs that claim Tab and Shift+Tab with the trigger modifier
// before any application sees them, under every Lock/NumLock combination.
#pragma once

#include "platform/Keyboard.h"
#include "platform/x11/keyboard/KeyMap.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace platform::x11::kbd {

// Only these exact combinations are claimed: with a further modifier held
// (Super+Ctrl+Tab) the Tab reaches the application as well as the tap.
class TriggerGrabs {
public:
    // Grabs Tab and Shift+Tab with the trigger's modifier. Holding nothing,
    // answers modifierTaken when another client holds the modifier key
    // itself, combinationTaken when it holds any of the combinations (or the
    // trigger has no modifier bit: that would claim every plain Tab).
    // Grabs already held that are still wanted are kept, so that moving to
    // a new keymap never leaves a moment without them. `checkModifierKey`
    // tries the modifier key alone first; a keymap change skips that, as a
    // key pressed during the try would be ours for as long as it is held.
    platform::TapFailure::Cause take(xcb_connection_t* connection, xcb_window_t root, const KeyMap& map,
                                     const platform::TriggerKeys& keys, bool checkModifierKey = true);
    // Lets go of whatever is held; no round trip.
    void release(xcb_connection_t* connection, xcb_window_t root);

private:
    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
        bool operator==(const Grab&) const = default;
    };
    bool grabAll(xcb_connection_t* connection, xcb_window_t root, const std::vector<Grab>& grabs);

    std::vector<Grab> held_;
};

} // namespace platform::x11::kbd
