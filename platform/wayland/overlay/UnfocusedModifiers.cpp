// A keyboard object of our own on the overlay's queue, for the modifiers sent while we have no focus.
#include "platform/wayland/overlay/UnfocusedModifiers.h"

#include "platform/wayland/overlay/ModifierWatch.h"
#include "platform/wayland/overlay/OverlayShell.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <wayland-client.h>

#include <unistd.h>

namespace platform::wayland {

namespace {

UnfocusedModifiers* self(void* data)
{
    return static_cast<UnfocusedModifiers*>(data);
}

const wl_keyboard_listener listener{
    [](void* data, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) {
        close(fd);
        // Another keyboard is in use now: what the last one held is its own.
        self(data)->onKeymap();
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { self(data)->onEnter(); },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { self(data)->onLeave(); },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t,
       std::uint32_t) { self(data)->onModifiers(depressed, latched); },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

} // namespace

UnfocusedModifiers::UnfocusedModifiers(OverlayShell& shell) : shell_(shell)
{
    if (!shell.seat())
        return;
    sync();
    // What Qt's reading put on our queue is dispatched as Qt's loop wakes:
    // nothing is read for it, and an empty queue costs a lock.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(qApp ? qApp->thread() : nullptr))
        wake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { sync(); });
}

UnfocusedModifiers::~UnfocusedModifiers()
{
    QObject::disconnect(wake_);
    if (!keyboard_)
        return;
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
}

void UnfocusedModifiers::sync()
{
    shell_.dispatchPending();
    if (keyboard_ || !shell_.seatHasKeyboard())
        return;
    keyboard_ = wl_seat_get_keyboard(shell_.seat());
    wl_keyboard_add_listener(keyboard_, &listener, this);
    wl_display_flush(shell_.display());
}

std::uint64_t UnfocusedModifiers::flags()
{
    sync();
    return flags_;
}

void UnfocusedModifiers::onModifiers(std::uint32_t depressed, std::uint32_t latched)
{
    if (!focused_)
        flags_ = ModifierWatch::flagsOf(depressed | latched);
}

} // namespace platform::wayland
