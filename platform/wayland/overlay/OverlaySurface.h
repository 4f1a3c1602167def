// The layer-surface role of one panel's surface: on top of everything, centred, holding the keyboard.
#pragma once

#include <cstdint>

struct wl_output;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace platform::wayland {

class OverlayShell;

class OverlaySurface {
public:
    // Gives `surface` the role and waits (bounded) for the compositor's
    // first configure, which must be acknowledged before Qt attaches the
    // first frame. `output` null lets the compositor choose.
    OverlaySurface(OverlayShell& shell, wl_surface* surface, wl_output* output, std::uint32_t width,
                   std::uint32_t height);
    // Destroying the role gives the keyboard back at once.
    ~OverlaySurface();
    OverlaySurface(const OverlaySurface&) = delete;
    OverlaySurface& operator=(const OverlaySurface&) = delete;

    // False when no configure came in time: the role is given up and the
    // panel will not be on screen.
    bool configured() const { return configured_; }
    wl_surface* surface() const { return surface_; }

    // The listener's entry points.
    static void onConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                            std::uint32_t height);
    static void onClosed(void* data, zwlr_layer_surface_v1* layer);

private:

    OverlayShell& shell_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    bool configured_ = false;
};

} // namespace platform::wayland
