// Keys the overlay sees while it holds the keyboard, handed to the keyboard tap.
#pragma once

#include "platform/Keyboard.h"

#include <cstdint>

namespace platform::wayland {

class KeyFeed {
public:
    virtual ~KeyFeed() = default;
    // A key the overlay saw while it held the keyboard, in the recognizer's numbering
    // (platform/Keyboard.h: event::keyDown/keyUp/flagsChanged, keyTab, keyEscape, flags).
    virtual void overlayKey(std::uint32_t type, const KeyEvent& event) = 0;
    // The overlay is about to take the keyboard. `heldElsewhere`: the modifiers the
    // compositor last showed Quorvex while it had no focus, which labwc does for
    // a virtual keyboard only (its focus-in then reports them released).
    virtual void overlayOpening(std::uint64_t heldElsewhere) = 0;
    // The overlay got the keyboard; `flags` are the modifiers held at that moment
    // (a modifier already released ends the session: the flick).
    virtual void overlayFocused(std::uint64_t flags) = 0;
    // The overlay lost the keyboard while a session was on (the compositor took it away).
    virtual void overlayUnfocused() = 0;
    // A modifier state the compositor sent after the focus arrived: the state of the
    // keyboard in use, whatever the focus claimed.
    virtual void overlayModifiers(std::uint64_t flags) = 0;
};

} // namespace platform::wayland
