// Hands each panel window its overlay on the connection Qt already has.
#include "platform/wayland/overlay/LayerShellPanelHints.h"

#include "platform/wayland/keys/KeyFeed.h"
#include "platform/wayland/overlay/OverlayPanel.h"
#include "platform/wayland/overlay/OverlayShell.h"
#include "platform/wayland/overlay/QtWayland.h"
#include "platform/wayland/overlay/UnfocusedModifiers.h"

#include <QWindow>

namespace platform::wayland {

LayerShellPanelHints::LayerShellPanelHints(KeyFeed* feed) : feed_(feed)
{
    if (qtwayland::isActive())
        shell_ = std::make_unique<OverlayShell>();
    if (feed_ && available())
        unfocused_ = std::make_unique<UnfocusedModifiers>(*shell_);
}

LayerShellPanelHints::~LayerShellPanelHints() = default;

bool LayerShellPanelHints::available() const
{
    return shell_ && shell_->available();
}

void LayerShellPanelHints::prepare(QWindow& window, double)
{
    if (!available())
        return;
    // On Wayland the compositor gives the focus (the layer's keyboard
    // interactivity), and Qt must deliver it: the panel takes the keys of
    // the session and nothing else.
    window.setFlags(window.flags() & ~Qt::WindowDoesNotAcceptFocus);
    if (feed_ && unfocused_)
        feed_->overlayOpening(unfocused_->flags());
    new OverlayPanel(window, *shell_, feed_);
}

} // namespace platform::wayland
