// The role is given between Qt's creation of the surface and its first
// frame. Tried on sway 1.7 with Qt 6.4: QWindow::create() makes the surface
// (no role, given the bypass hint); show() commits it once without a buffer,
// which a surface with or without a role may do; the first buffer comes at
// the first expose, a later turn of the loop. So the role, its first commit
// and the acknowledged configure all fit between create() and that buffer;
// the compositor answers the commit in well under a millisecond.
#include "platform/wayland/overlay/OverlaySurface.h"

#include "platform/Log.h"
#include "platform/wayland/overlay/LayerShellProtocol.h"
#include "platform/wayland/overlay/OverlayShell.h"

#include <wayland-client.h>

namespace platform::wayland {

namespace {
const zwlr_layer_surface_v1_listener layerListener{&OverlaySurface::onConfigure, &OverlaySurface::onClosed};
// The key path waits for this once per session; a compositor answers in
// about a millisecond, and a panel a few frames late beats no panel. A busy
// sway 1.7 (the session's screen copies just asked of it, a loaded machine)
// was seen to take more than 100 ms; keys typed meanwhile wait in sway's
// socket, none is lost.
constexpr std::chrono::milliseconds configureBound{500};
// Other clients' exclusive zones (a bar) are ignored, so the panel is
// centred on the whole output, as on X11; it reserves no space itself.
constexpr std::int32_t ignoreExclusiveZones = -1;
} // namespace

OverlaySurface::OverlaySurface(OverlayShell& shell, wl_surface* surface, wl_output* output, std::uint32_t width,
                               std::uint32_t height)
    : shell_(shell), surface_(surface)
{
    if (!shell.available() || !surface)
        return;
    layer_ = zwlr_layer_shell_v1_get_layer_surface(shell.layerShell(), surface, output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quorvex-switcher");
    // A wrapper made on our queue; the new object inherits the queue.
    zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    // No anchor: the compositor centres the surface on its output.
    zwlr_layer_surface_v1_set_size(layer_, width, height);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, ignoreExclusiveZones);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(surface);
    if (shell.waitUntil([this] { return configured_; }, configureBound))
        return;
    // Qt's first buffer on a layer surface never configured would be a
    // protocol error, which ends Qt's connection and with it Quorvex; a
    // surface without a role may take it and is simply not shown.
    platform::logLine("[Quorvex] The compositor did not place the switcher panel in time");
    zwlr_layer_surface_v1_destroy(layer_);
    layer_ = nullptr;
    wl_display_flush(shell.display());
}

OverlaySurface::~OverlaySurface()
{
    if (!layer_)
        return;
    zwlr_layer_surface_v1_destroy(layer_);
    wl_display_flush(shell_.display());
}

void OverlaySurface::onConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t,
                                 std::uint32_t)
{
    // The size is ours (set above); the compositor only confirms it.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    static_cast<OverlaySurface*>(data)->configured_ = true;
}

void OverlaySurface::onClosed(void*, zwlr_layer_surface_v1*)
{
    // The output went away; the session ends by the keyboard leaving.
    platform::logLine("[Quorvex] The compositor closed the switcher panel");
}

} // namespace platform::wayland
