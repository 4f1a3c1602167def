// Puts the switcher on the screen: a new floating panel with a new strip at
// every showing, faded in; removed at once when the switcher closes.
#pragma once

#include "Sources/AppState/PanelController.h"
#include "Sources/SwitcherPanel/ImageStore.h"
#include "platform/MainQueue.h"
#include "platform/PanelWindowHints.h"
#include "platform/WeakRef.h"
#include "platform/WindowServer.h"

#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class SwitcherModel;

class SwitcherPanelController : public PanelController {
public:
    static constexpr int fadeInMilliseconds = 150;
    static constexpr double cornerRadius = 16;

    // Needs a QGuiApplication. The services must outlive the controller.
    // Unless the environment names a scene graph backend, Qt Quick windows
    // made from now on use the software one, and unless it says otherwise,
    // windows repaint as soon as they ask to (no 5 ms gathering time).
    SwitcherPanelController(platform::MainQueue& mainQueue, platform::WindowServer& windowServer,
                            platform::PanelWindowHints& windowHints);
    ~SwitcherPanelController() override;
    SwitcherPanelController(const SwitcherPanelController&) = delete;
    SwitcherPanelController& operator=(const SwitcherPanelController&) = delete;

    void showPanel(AppState& appState) override;
    void hidePanel() override;

    // The panel now on screen and its strip, or null while hidden.
    QQuickWindow* panel() const;
    QQuickItem* view() const;

private:
    struct Shown;

    platform::MainQueue& mainQueue_;
    platform::WindowServer& windowServer_;
    platform::PanelWindowHints& windowHints_;
    std::shared_ptr<ImageStore> images_;
    // Loaded once for the whole run; each showing only instantiates it.
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQmlComponent> component_;
    std::unique_ptr<Shown> shown_;
    // Hidden panels wait here a moment to be taken apart: that takes
    // milliseconds, and the window the user chose comes forward first.
    std::vector<std::unique_ptr<Shown>> retired_;
    platform::Liveness liveness_;
};
