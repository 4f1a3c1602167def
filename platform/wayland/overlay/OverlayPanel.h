// What one panel window holds while it is up: its role, keyboard watch and key filter.
#pragma once

#include <QObject>

#include <memory>

class QWindow;

namespace platform::wayland {

class KeyFeed;
class ModifierWatch;
class OverlayShell;
class OverlaySurface;
class PanelKeyFilter;

// A child of the panel's window: everything it holds goes with the window,
// and the role (and with it the keyboard) already as the window is hidden,
// before Qt destroys the surface.
class OverlayPanel : public QObject {
public:
    OverlayPanel(QWindow& window, OverlayShell& shell, KeyFeed* feed);
    ~OverlayPanel() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    std::unique_ptr<PanelKeyFilter> keys_;
    std::unique_ptr<ModifierWatch> modifiers_;
    std::unique_ptr<OverlaySurface> surface_;
};

} // namespace platform::wayland
