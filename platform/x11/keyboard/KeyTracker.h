// Turns X key events, raw or grabbed, into the recognizer's events: one per
// physical key change, carrying the modifier flags after the change.
#pragma once

#include "platform/Keyboard.h"
#include "platform/x11/keyboard/KeyMap.h"

#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>

namespace platform::x11::kbd {

class KeyTracker {
public:
    // Raw events come while nobody holds our grab; ordinary key events come
    // through our grabs. A Tab that starts a grab arrives both ways.
    enum class Path { raw, grabbed };

    struct Output {
        std::uint32_t type = 0;
        platform::KeyEvent event;
    };

    // Starts from the server's 32-byte key bitmap (QueryKeymap).
    void seed(const std::uint8_t* keys);

    // The event for the recognizer, or none. Modifier keys give one flags
    // change per physical change, by whichever path comes first; none for a
    // release of a key that is up or a second press of a held modifier.
    // Every other key is given only as one of our grabs took it, with the
    // modifier state that event carries (`grabbedState`): a raw copy went to
    // whoever had the keyboard, so it is not ours to judge.
    std::optional<Output> feed(const KeyMap& map, xcb_keycode_t keycode, bool press, xcb_timestamp_t time, Path path,
                               std::uint16_t grabbedState = 0);
    // Marks a key up that the server says is up although its release has not
    // reached us yet; the flags change for it, none when it was up already.
    std::optional<Output> forceUp(const KeyMap& map, xcb_keycode_t keycode);
    bool isDown(xcb_keycode_t keycode) const { return down_.test(keycode); }

    // The recognizer's flags for the keys held now.
    std::uint64_t flags(const KeyMap& map) const;

private:
    bool isEcho(xcb_keycode_t keycode, bool press, xcb_timestamp_t time, Path path);

    std::bitset<256> down_;
    struct Seen {
        xcb_keycode_t keycode;
        bool press;
        xcb_timestamp_t time;
        Path path;
    };
    // The last few events taken, to recognise the second copy of one.
    std::deque<Seen> recent_;
};

} // namespace platform::x11::kbd
