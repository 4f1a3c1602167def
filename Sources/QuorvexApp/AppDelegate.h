// Does all of the application shell's work: the tray item and its menu, the
// launch sequence and its alert, the panel following the switcher-visible
// flag, the settings window on demand, and stopping the keyboard at the end.
#pragma once

#include "Sources/AppState/AppState.h"
#include "Sources/AppState/PanelLink.h"
#include "platform/Desktop.h"
#include "platform/PanelWindowHints.h"

#include <QObject>

#include <memory>

class NoTrayNotice;
class QMenu;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;
class SwitcherPanelController;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(const platform::Desktop& desktop, platform::PanelWindowHints& panelHints);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void showAbout();
    void showSettings();
    void quit();

    AppState& appState() { return *appState_; }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QQuickWindow* settingsWindow() const { return settingsWindow_.get(); }

private:
    void setupStatusItem();
    // The launch alert for as long as the keys are not ours and the user
    // picks a modifier from it; false when they chose Quit.
    bool settleKeyboard();

    const platform::Desktop& desktop_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<NoTrayNotice> noTrayNotice_;
    std::unique_ptr<AppState> appState_;
    std::shared_ptr<SwitcherPanelController> panelController_;
    std::unique_ptr<PanelLink> panelLink_;
    std::unique_ptr<QQmlEngine> settingsEngine_;
    std::unique_ptr<QQuickWindow> settingsWindow_;
    bool terminated_ = false;
};
