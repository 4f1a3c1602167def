// Binding on Qt's connection without disturbing Qt's own reading of it.
#include "platform/wayland/overlay/OverlayShell.h"

#include "platform/wayland/overlay/LayerShellProtocol.h"
#include "platform/wayland/overlay/QtWayland.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <poll.h>

namespace platform::wayland {

namespace {
// libwayland keeps only the pointer to a listener table, so these tables must outlive each object
// they are attached to; the entries follow the protocol's event order.
const wl_registry_listener registryListener{&OverlayShell::onGlobal, &OverlayShell::onGlobalRemove};
const wl_seat_listener seatListener{&OverlayShell::onSeatCapabilities, [](void*, wl_seat*, const char*) {}};
// Generous: a compositor answers in well under a millisecond; start-up may
// find it busy.
constexpr std::chrono::milliseconds bindBound{1000};
} // namespace

// The registry's globals are listed before the sync callback fires, so by the end of the wait
// onGlobal() has bound what was offered. The seat's capabilities answer that later bind, so
// seatHasKeyboard() can still be false on return and turns true in a later dispatch.
OverlayShell::OverlayShell()
{
    display_ = qtwayland::display();
    if (!display_)
        return;
    queue_ = wl_display_create_queue(display_);
    // A wrapper puts the registry (and so everything bound from it) on our
    // queue from its creation: no event of ours can reach Qt's queue.
    wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
    registry_ = wl_display_get_registry(wrapper_);
    wl_registry_add_listener(registry_, &registryListener, this);
    wl_callback* done = wl_display_sync(wrapper_);
    static const wl_callback_listener doneListener{[](void* data, wl_callback* cb, unsigned) {
        *static_cast<bool*>(data) = true;
        wl_callback_destroy(cb);
    }};
    bool listed = false;
    wl_callback_add_listener(done, &doneListener, &listed);
    // The callback's listener holds the address of the local `listed`, so a callback still pending
    // must not outlive this constructor.
    if (!waitUntil([&listed] { return listed; }, bindBound))
        wl_callback_destroy(done);
}

OverlayShell::~OverlayShell()
{
    if (!display_)
        return;
    // A release request exists only from a certain version on; an older object is dropped on the
    // client side alone. The queue goes last, after the proxies attached to it.
    if (layerShell_) {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(layerShell_)) >= 3)
            zwlr_layer_shell_v1_destroy(layerShell_);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
    }
    if (seat_) {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat_)) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(seat_);
        else
            wl_seat_destroy(seat_);
    }
    wl_registry_destroy(registry_);
    wl_proxy_wrapper_destroy(wrapper_);
    // The connection is Qt's and stays open, so the requests above are sent now.
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

// Keeps the first global of each kind. A bind may not ask for more than the compositor offers,
// hence the minimum: a seat offered at 9 is bound at 5, one offered at 3 at 3.
void OverlayShell::onGlobal(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version)
{
    auto* self = static_cast<OverlayShell*>(data);
    if (!self->layerShell_ && std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        self->layerShell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
    } else if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
        // Version 5 is the first whose keyboard can be released.
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(self->seat_, &seatListener, self);
    }
}

void OverlayShell::onGlobalRemove(void*, wl_registry*, unsigned) {}

void OverlayShell::onSeatCapabilities(void* data, wl_seat*, unsigned capabilities)
{
    // Each event carries the full mask and replaces the old one: 3 includes the keyboard bit 2, 1
    // does not.
    static_cast<OverlayShell*>(data)->seatCapabilities_ = capabilities;
}

bool OverlayShell::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    if (!display_)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    while (true) {
        // Dispatching and testing `done` come before the deadline check, so an answer already
        // queued counts even when time is up.
        if (wl_display_dispatch_queue_pending(display_, queue_) < 0)
            return false;
        if (done())
            return true;
        // Qt's own reader may be waiting on the socket too; libwayland lets
        // both prepare, and whichever reads fills both queues.
        if (wl_display_prepare_read_queue(display_, queue_) != 0)
            continue;
        wl_display_flush(display_);
        // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning on 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display_);
            return false;
        }
        pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) > 0) {
            if (wl_display_read_events(display_) < 0)
                return false;
        } else {
            // Each prepared read must end in a read or a cancel, or other readers of the
            // connection would block. A timeout or an interrupted poll both land here, and the
            // next turn recomputes the time left.
            wl_display_cancel_read(display_);
        }
    }
}

void OverlayShell::dispatchPending()
{
    // Listeners run inside this call, so ModifierWatch::sync() sees the new capabilities straight
    // after it.
    if (display_)
        wl_display_dispatch_queue_pending(display_, queue_);
}

} // namespace platform::wayland
