// One short connection to the compositor: its list of globals, nothing bound.
#include "platform/wayland/desktop/CompositorProbe.h"

#include <wayland-client.h>

#include <chrono>
#include <poll.h>

namespace platform::wayland {

namespace {

// Connects to the compositor, collects the interface names of its globals and disconnects again.
// probeCompositor gives the registry and a sync callback a pointer to the same Listing; their
// handlers fill it from inside waitFor, which dispatches events until the callback fires, the
// connection fails or the time is up. Unless the callback fired, the offer goes back empty and not
// reached.
struct Listing {
    CompositorOffer* offer;
    bool done = false;
};

void onGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t)
{
    static_cast<Listing*>(data)->offer->globals.insert(interface);
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void onDone(void* data, wl_callback*, std::uint32_t)
{
    static_cast<Listing*>(data)->done = true;
}

const wl_registry_listener registryListener{onGlobal, onGlobalRemove};
const wl_callback_listener doneListener{onDone};

// A compositor that accepts the connection but never answers must not
// keep Quorvex from saying so.
constexpr std::chrono::milliseconds answerBound{3000};

bool waitFor(wl_display* display, const bool& done)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + answerBound;
    while (!done) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (done)
            break;
        if (wl_display_flush(display) < 0)
            return false;
        // Rounded up so that a remainder below a millisecond still waits: 0.4 ms becomes 1, where
        // truncation would give 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return false;
        // Non-zero means events are already queued, and they must be dispatched before the socket
        // may be read.
        if (wl_display_prepare_read(display) != 0)
            continue;
        if (wl_display_read_events(display) < 0)
            return false;
    }
    return true;
}

} // namespace

CompositorOffer probeCompositor()
{
    CompositorOffer offer;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return offer;
    Listing listing{&offer};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &listing);
    // The compositor handles requests in order, so this callback fires after the globals announced
    // for the registry request: done means the list is complete.
    wl_callback* done = wl_display_sync(display);
    wl_callback_add_listener(done, &doneListener, &listing);
    offer.reached = waitFor(display, listing.done);
    // A wait cut short may have collected some globals; a partial list must not pass for an
    // answer.
    if (!offer.reached)
        offer.globals.clear();
    wl_callback_destroy(done);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offer;
}

} // namespace platform::wayland
