// Our own wl_keyboard, dispatched whenever Qt's loop wakes while a panel is up.
#include "platform/wayland/overlay/ModifierWatch.h"

#include "platform/Keyboard.h"
#include "platform/wayland/keys/KeyFeed.h"
#include "platform/wayland/overlay/OverlayShell.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <wayland-client.h>

#include <unistd.h>

namespace platform::wayland {

namespace {

// Core modifier bits of a keymap: Shift, Lock, Control, Mod1 (Alt), Mod2,
// Mod3, Mod4 (Super), Mod5, as every XKB keymap numbers them.
constexpr std::uint32_t maskShift = 1u << 0;
constexpr std::uint32_t maskControl = 1u << 2;
constexpr std::uint32_t maskAlt = 1u << 3;
constexpr std::uint32_t maskSuper = 1u << 6;

struct Trigger {
    std::uint64_t flag;
    std::int64_t leftKeyCode;
};
// The recognizer's flags and left keys of Ctrl, Alt and Super.
constexpr Trigger triggers[] = {{0x40000, 59}, {0x80000, 58}, {0x100000, 55}};

void onKeymap(void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t)
{
    close(fd);
}

void onEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*)
{
    static_cast<ModifierWatch*>(data)->onEnter(surface);
}

void onLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*)
{
    static_cast<ModifierWatch*>(data)->onLeave();
}

void onKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

void onModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                 std::uint32_t, std::uint32_t)
{
    static_cast<ModifierWatch*>(data)->onModifiers(depressed, latched);
}

void onRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener keyboardListener{onKeymap, onEnter, onLeave, onKey, onModifiers, onRepeatInfo};

} // namespace

ModifierWatch::ModifierWatch(OverlayShell& shell, wl_surface* surface, KeyFeed& feed)
    : shell_(shell), surface_(surface), feed_(feed)
{
    if (!shell.seat() || !surface)
        return;
    // Made before the surface takes the focus, so it hears the focus arrive.
    sync();
    // Qt's reader fills our queue as it reads; each wake of Qt's loop that
    // follows is when there may be something of ours to dispatch.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(qApp ? qApp->thread() : nullptr))
        wake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { sync(); });
}

void ModifierWatch::sync()
{
    shell_.dispatchPending();
    if (keyboard_ || !shell_.seatHasKeyboard())
        return;
    // A keyboard made while the surface has the focus is told so at once.
    keyboard_ = wl_seat_get_keyboard(shell_.seat());
    wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    wl_display_flush(shell_.display());
}

ModifierWatch::~ModifierWatch()
{
    QObject::disconnect(wake_);
    if (!keyboard_)
        return;
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
}

std::uint64_t ModifierWatch::flagsOf(std::uint32_t mask)
{
    std::uint64_t flags = 0;
    if (mask & maskShift)
        flags |= platform::event::flagShift;
    if (mask & maskControl)
        flags |= triggers[0].flag;
    if (mask & maskAlt)
        flags |= triggers[1].flag;
    if (mask & maskSuper)
        flags |= triggers[2].flag;
    return flags;
}

void ModifierWatch::report(std::uint64_t before, std::uint64_t after, KeyFeed& feed)
{
    for (const Trigger& trigger : triggers) {
        if ((before & trigger.flag) != (after & trigger.flag))
            feed.overlayKey(platform::event::flagsChanged, {trigger.leftKeyCode, after});
    }
}

void ModifierWatch::onEnter(wl_surface* surface)
{
    focused_ = surface == surface_;
    known_ = false;
}

void ModifierWatch::onLeave()
{
    focused_ = false;
}

void ModifierWatch::onModifiers(std::uint32_t depressed, std::uint32_t latched)
{
    if (!focused_)
        return;
    const std::uint64_t flags = flagsOf(depressed | latched);
    // The first state after the focus arrives is the panel's focus-in, which
    // the key filter reports; only changes from there on are news. A state
    // sent later is also a sign in itself: labwc's focus-in carries its
    // physical keyboards' modifiers even when a virtual keyboard holds the
    // modifier, and only what follows is that keyboard's own.
    const bool later = known_;
    if (later)
        report(flags_, flags, feed_);
    flags_ = flags;
    known_ = true;
    if (later)
        feed_.overlayModifiers(flags);
}

} // namespace platform::wayland
