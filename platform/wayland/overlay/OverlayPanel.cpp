// One panel's overlay, from its window's creation to its hiding.
#include "platform/wayland/overlay/OverlayPanel.h"

#include "platform/Log.h"
#include "platform/wayland/overlay/ModifierWatch.h"
#include "platform/wayland/overlay/OverlaySurface.h"
#include "platform/wayland/overlay/PanelKeyFilter.h"
#include "platform/wayland/overlay/QtWayland.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWindow>

namespace platform::wayland {

OverlayPanel::OverlayPanel(QWindow& window, OverlayShell& shell, KeyFeed* feed) : QObject(&window)
{
    wl_surface* surface = qtwayland::surface(window);
    if (!surface) {
        platform::logLine("[Quorvex] The switcher panel has no Wayland surface");
        return;
    }
    window.installEventFilter(this);
    // The role must go before the surface it was given to: a compositor
    // with wl_compositor 5 or later ends the client otherwise ("surface was
    // destroyed before its role object"). Qt destroys the surface inside
    // QWindow::setVisible(false), after it has announced the change and
    // before the Hide event, so the announcement is the last safe moment.
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            release();
    });
    if (feed) {
        keys_ = std::make_unique<PanelKeyFilter>(*feed);
        window.installEventFilter(keys_.get());
        // Before the role: the compositor gives the keyboard with it.
        modifiers_ = std::make_unique<ModifierWatch>(shell, surface, *feed);
    }
    // The panel was placed on the screen of the focused window.
    QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = window.screen();
    const QSize size = window.size();
    surface_ = std::make_unique<OverlaySurface>(shell, surface, qtwayland::output(screen),
                                                static_cast<std::uint32_t>(size.width()),
                                                static_cast<std::uint32_t>(size.height()));
}

OverlayPanel::~OverlayPanel()
{
    release();
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A window destroyed without being hidden first loses its surface too.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        release();
    return QObject::eventFilter(watched, event);
}

void OverlayPanel::release()
{
    surface_.reset();
    modifiers_.reset();
}

} // namespace platform::wayland
