// The modifiers of the overlay's keyboard, seen on a keyboard object of our own.
#pragma once

#include <QMetaObject>

#include <cstdint>

struct wl_array;
struct wl_keyboard;
struct wl_surface;

namespace platform::wayland {

class KeyFeed;
class OverlayShell;

// A modifier let go reaches a client as a key release and a new modifier
// state, or (from a virtual keyboard that sets modifiers directly) as the
// state alone, which Qt turns into no event at all. This keyboard of our own
// hears the state of every change while the overlay has the focus and tells
// the feed when a trigger modifier is let go.
class ModifierWatch {
public:
    // Lives for one panel; `surface` is the panel's.
    ModifierWatch(OverlayShell& shell, wl_surface* surface, KeyFeed& feed);
    ~ModifierWatch();
    ModifierWatch(const ModifierWatch&) = delete;
    ModifierWatch& operator=(const ModifierWatch&) = delete;

    // The modifiers of a wl_keyboard.modifiers mask (the eight core modifiers
    // have fixed indices in every keymap) in the recognizer's flags.
    static std::uint64_t flagsOf(std::uint32_t mask);
    // The flagsChanged events that take `before` to `after`: one per trigger
    // modifier let go or pressed, with the modifier's left key.
    static void report(std::uint64_t before, std::uint64_t after, KeyFeed& feed);

    // Dispatches what Qt's reading put on our queue, and takes a keyboard
    // that has appeared since (a headless seat has none until a virtual one
    // is made).
    void sync();

    void onEnter(wl_surface* surface);
    void onLeave();
    void onModifiers(std::uint32_t depressed, std::uint32_t latched);

private:
    OverlayShell& shell_;
    wl_surface* surface_;
    KeyFeed& feed_;
    wl_keyboard* keyboard_ = nullptr;
    QMetaObject::Connection wake_;
    bool focused_ = false;
    bool known_ = false;
    std::uint64_t flags_ = 0;
};

} // namespace platform::wayland
