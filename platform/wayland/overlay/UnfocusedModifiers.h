// The modifiers the compositor shows Quorvex while none of its surfaces has the keyboard.
#pragma once

#include <QMetaObject>

#include <cstdint>

struct wl_keyboard;

namespace platform::wayland {

class OverlayShell;

// labwc sends the modifier state of a virtual keyboard (a remote desktop,
// wtype) to every client, focused or not, while a physical keyboard's goes
// to the focused client alone; and its keyboard focus-in reports only the
// physical keyboards. So a modifier shown to us while we had no focus is
// one held on a keyboard whose state the overlay's focus-in will not tell.
// A keyboard object of our own, kept for Quorvex's life; it wakes only when
// the compositor sends something to it.
class UnfocusedModifiers {
public:
    explicit UnfocusedModifiers(OverlayShell& shell);
    ~UnfocusedModifiers();
    UnfocusedModifiers(const UnfocusedModifiers&) = delete;
    UnfocusedModifiers& operator=(const UnfocusedModifiers&) = delete;

    // In the recognizer's flags; 0 when nothing was shown since the focus last left us.
    std::uint64_t flags();

    void onKeymap() { flags_ = 0; }
    void onEnter() { focused_ = true; flags_ = 0; }
    void onLeave() { focused_ = false; flags_ = 0; }
    void onModifiers(std::uint32_t depressed, std::uint32_t latched);

private:
    void sync();

    OverlayShell& shell_;
    wl_keyboard* keyboard_ = nullptr;
    QMetaObject::Connection wake_;
    bool focused_ = false;
    std::uint64_t flags_ = 0;
};

} // namespace platform::wayland
