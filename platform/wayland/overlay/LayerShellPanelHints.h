// The switcher panel on Wayland: a layer-shell overlay that holds the keyboard while it is up.
#pragma once

#include "platform/PanelWindowHints.h"

#include <memory>

namespace platform::wayland {

class KeyFeed;
class OverlayShell;
class UnfocusedModifiers;

// The panel's window gets no shell role from Qt (Qt::BypassWindowManagerHint
// with QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT=1, set before Qt starts); here
// its surface becomes a layer surface on the overlay layer, centred on the
// output of its screen, with the keyboard exclusively until it is hidden.
// The keys it receives go to `feed`. Does nothing when Qt is not on Wayland.
class LayerShellPanelHints : public platform::PanelWindowHints {
public:
    explicit LayerShellPanelHints(KeyFeed* feed);
    ~LayerShellPanelHints() override;

    void prepare(QWindow& window, double cornerRadius) override;

    // Whether the compositor offers the layer shell (the overlay can be shown).
    bool available() const;

private:
    std::unique_ptr<OverlayShell> shell_;
    std::unique_ptr<UnfocusedModifiers> unfocused_;
    KeyFeed* feed_;
};

} // namespace platform::wayland
