// Connecting, binding the extensions the window list needs, and reading on Qt's loop.
#include "platform/wayland/toplevels/WaylandConnection.h"

#include "platform/Log.h"
#include "platform/wayland/protocols/foreign-toplevel-client.h"
#include "platform/wayland/protocols/screencopy-client.h"
#include "platform/wayland/protocols/xdg-output-client.h"
#include "platform/wayland/toplevels/ToplevelFeed.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace platform::wayland {

namespace {

// Opens a Wayland connection, binds the globals the window list needs and turns socket activity
// into events. Construction runs two bounded syncs: the first collects the globals, the second
// what the new bindings send back. readOnce is where the socket is read; pump, waitUntil and sync
// all end up there. Failure is final: fail keeps the first reason, and from then on ok() is false
// and reading, sending and waiting return early.
template <typename T>
T* bindGlobal(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
              std::uint32_t wanted)
{
    // Never above what the compositor offers: offered 5 and wanted 3 binds 3, offered 1 binds 1.
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

} // namespace

WaylandConnection::WaylandConnection(const std::string& socket)
{
    display_ = wl_display_connect(socket.empty() ? nullptr : socket.c_str());
    // Here the null display_ alone makes ok() false; failed_ stays unset.
    if (!display_) {
        failure_ = "no Wayland compositor to connect to";
        return;
    }
    registry_ = wl_display_get_registry(display_);
    // Static because libwayland keeps the pointer to the listener rather than a copy.
    static constexpr wl_registry_listener registryListener{global, globalRemove};
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals, then the outputs' descriptions and the first window list.
    if (!sync(kStartWait))
        return;
    bindOutputExtras();
    // Made between the two syncs: the first has found the manager, and the second needs the feed's
    // listener in place to deliver the windows.
    if (toplevelManager_)
        feed_ = std::make_unique<ToplevelFeed>(toplevelManager_, toplevels_, outputs_);
    if (!sync(kStartWait))
        return;
    // Made only after a successful start, so fail() has to cope with a null notifier_.
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { pump(); });
}

WaylandConnection::~WaylandConnection()
{
    // First of all, so that Qt can't call pump() on a half-destroyed connection. The feed follows
    // while toplevels_ and the display still exist, and takes the window handles and the manager
    // with it.
    notifier_.reset();
    feed_.reset();
    outputs_.clear();
    if (xdgOutputs_)
        zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (screencopy_)
        zwlr_screencopy_manager_v1_destroy(screencopy_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    // Last, because destroying a proxy needs its display.
    if (display_)
        wl_display_disconnect(display_);
}

void WaylandConnection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version)
{
    auto* self = static_cast<WaylandConnection*>(data);
    const std::string_view which(interface);
    // For all kinds but outputs the first global wins; a second seat, for instance, is ignored.
    if (which == zwlr_foreign_toplevel_manager_v1_interface.name && !self->toplevelManager_) {
        self->toplevelManager_ = bindGlobal<zwlr_foreign_toplevel_manager_v1>(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, version, 3);
    } else if (which == zwlr_screencopy_manager_v1_interface.name && !self->screencopy_) {
        self->screencopy_ = bindGlobal<zwlr_screencopy_manager_v1>(registry, name,
                                                                   &zwlr_screencopy_manager_v1_interface, version, 3);
    } else if (which == zxdg_output_manager_v1_interface.name && !self->xdgOutputs_ && version >= 2) {
        // Version 2 is the first to name an output.
        self->xdgOutputs_ =
            bindGlobal<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
        self->outputs_.describe(self->xdgOutputs_);
    } else if (which == wl_seat_interface.name && !self->seat_) {
        self->seat_ = bindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, 1);
    } else if (which == wl_shm_interface.name && !self->shm_) {
        self->shm_ = bindGlobal<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (which == wl_output_interface.name) {
        self->outputs_.add(name, bindGlobal<wl_output>(registry, name, &wl_output_interface, version, 1));
        // The output and its manager may be announced in either order, so both branches call
        // describe; xdgOutputs_ may still be null here.
        self->outputs_.describe(self->xdgOutputs_);
    }
}

void WaylandConnection::globalRemove(void* data, wl_registry*, std::uint32_t name)
{
    // The name may belong to any kind of global, not just an output.
    static_cast<WaylandConnection*>(data)->outputs_.remove(name);
}

void WaylandConnection::bindOutputExtras()
{
    outputs_.describe(xdgOutputs_);
}

void WaylandConnection::fail(const std::string& why)
{
    if (failed_)
        return;
    failed_ = true;
    failure_ = why;
    // A socket whose peer is gone stays readable and would wake the event loop again and again.
    if (notifier_)
        notifier_->setEnabled(false);
    platform::logLine("Wayland: " + why);
}

void WaylandConnection::readOnce(int timeoutMs)
{
    if (!ok())
        return;
    // libwayland refuses to prepare a read while events are queued, so those are handled first;
    // otherwise the poll could wait for something already received.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0)
            break;
    }
    // Flushed before the poll, since the compositor can't answer what it hasn't received. EAGAIN
    // only means that the socket's buffer is full; the rest stays queued.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        fail(std::string("the compositor's connection broke: ") + std::strerror(errno));
        return;
    }
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready > 0) {
        if (wl_display_read_events(display_) < 0) {
            fail(std::string("the compositor's connection broke: ") + std::strerror(errno));
            return;
        }
    } else {
        // A prepared read must end in either a read or a cancel.
        wl_display_cancel_read(display_);
    }
    // Reading only queues events; the listeners run here, on the calling thread.
    if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0)
        fail(std::string("the compositor ended the connection: ") + std::strerror(wl_display_get_error(display_)));
}

bool WaylandConnection::activate(std::uint32_t id)
{
    if (!ok() || !feed_ || !feed_->activate(id, seat_))
        return false;
    flush();
    return true;
}

void WaylandConnection::pump()
{
    readOnce(0);
}

void WaylandConnection::flush()
{
    if (ok() && wl_display_flush(display_) < 0 && errno != EAGAIN)
        fail(std::string("the compositor's connection broke: ") + std::strerror(errno));
}

bool WaylandConnection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    while (ok() && !done()) {
        // Worked out anew on each pass, so unrelated events don't stretch the bound: of 2000 ms, a
        // first read that took 1500 leaves 500.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        readOnce(static_cast<int>(left.count()));
    }
    // A condition met by the same read that broke the connection still counts as false.
    return ok();
}

bool WaylandConnection::sync(std::chrono::milliseconds bound)
{
    if (!ok())
        return false;
    bool answered = false;
    static constexpr wl_callback_listener listener{
        [](void* data, wl_callback* callback, std::uint32_t) {
            *static_cast<bool*>(data) = true;
            wl_callback_destroy(callback);
        },
    };
    // The compositor handles requests in order, so this answer comes after those to everything
    // sent earlier.
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &listener, &answered);
    // This can be false with `answered` set, when the connection fails in the same read; the
    // callback has then destroyed itself.
    if (waitUntil([&] { return answered; }, bound))
        return true;
    // Unanswered: the callback must not write to `answered` once we return.
    if (!answered)
        wl_callback_destroy(callback);
    if (ok())
        fail("the compositor did not answer in time");
    return false;
}

} // namespace platform::wayland
