// The layer shell and the seat, bound on Qt's own Wayland connection.
#pragma once

#include <chrono>
#include <functional>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_seat;
struct zwlr_layer_shell_v1;

namespace platform::wayland {

// Our objects live on an event queue of their own: Qt reads the connection
// and dispatches its queue as it always does, and never sees our events.
class OverlayShell {
public:
    // Needs Qt on Wayland; otherwise (or without the layer shell) available()
    // is false and nothing is bound.
    OverlayShell();
    ~OverlayShell();
    OverlayShell(const OverlayShell&) = delete;
    OverlayShell& operator=(const OverlayShell&) = delete;

    bool available() const { return layerShell_ != nullptr; }
    wl_display* display() const { return display_; }
    wl_event_queue* queue() const { return queue_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    // The first seat the compositor offers; null when it offers none.
    wl_seat* seat() const { return seat_; }
    // Whether that seat has a keyboard now (a headless compositor has none
    // until a virtual keyboard appears); as of the last dispatch.
    bool seatHasKeyboard() const { return seatCapabilities_ & 2u; }

    // Sends what is queued, then reads and dispatches our queue until `done`
    // says so or `bound` has passed; false when time ran out or the
    // connection failed.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
    // Dispatches what Qt's reading already put on our queue; never reads.
    void dispatchPending();

    // The listeners' entry points.
    static void onGlobal(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
    static void onGlobalRemove(void* data, wl_registry* registry, unsigned name);
    static void onSeatCapabilities(void* data, wl_seat* seat, unsigned capabilities);

private:

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_display* wrapper_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wl_seat* seat_ = nullptr;
    unsigned seatCapabilities_ = 0;
};

} // namespace platform::wayland
