// The application shell's work, in launch order.
#include "Sources/QuorvexApp/AppDelegate.h"

#include "Sources/QuorvexApp/HelpPage.h"
#include "Sources/QuorvexApp/KeysSituation.h"
#include "Sources/QuorvexApp/LaunchAlert.h"
#include "Sources/QuorvexApp/NoTrayNotice.h"
#include "Sources/QuorvexApp/SettingsWindow.h"
#include "Sources/SwitcherPanel/SwitcherPanelController.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

namespace {

QIcon statusIcon()
{
    // Our own drawing, in colour so it shows on light and dark trays alike;
    // the desktop's icon theme may have nothing for us.
    return QIcon(QStringLiteral(":/quorvex/quorvex.svg"));
}

// The tray a panel brings may register a little after Quorvex starts (at
// login both start together): "no tray" is said only after this long.
constexpr int trayGraceMs = 3000;

} // namespace

AppDelegate::AppDelegate(const platform::Desktop& desktop, platform::PanelWindowHints& panelHints)
    : desktop_(desktop),
      appState_(std::make_unique<AppState>(desktop)),
      panelController_(
          std::make_shared<SwitcherPanelController>(desktop.mainQueue, desktop.windowServer, panelHints))
{
}

AppDelegate::~AppDelegate()
{
    // The settings view observes the state: it goes first.
    settingsWindow_.reset();
    settingsEngine_.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Every window of ours (the alert, About, settings) carries the icon.
    QApplication::setWindowIcon(statusIcon());
    // Nothing to do for "accessory": Quorvex never opens a main window and its
    // only windows (panel, settings) stay out of the taskbar or are transient.
    setupStatusItem();
    appState_->panelController = panelController_;
    appState_->checkPermissions();
    appState_->startMonitoring();

    if (!settleKeyboard())
        return;

    panelLink_ = std::make_unique<PanelLink>(desktop_.mainQueue, *appState_, panelController_);
}

bool AppDelegate::settleKeyboard()
{
    auto& monitor = appState_->keyboardMonitor();
    // Again after a chosen modifier that was taken in the meantime.
    while (!monitor.isEnabled.get()) {
        const launchalert::Choice choice = launchalert::run(keysituation::of(monitor));
        switch (choice.kind) {
        case launchalert::Choice::Kind::quit:
            quit();
            return false;
        case launchalert::Choice::Kind::openSettings:
            showSettings();
            return true;
        case launchalert::Choice::Kind::useModifier:
            // Stored like a choice in Settings; a tap kept waiting for its
            // keys takes the new ones itself, otherwise it starts afresh.
            appState_->setModifierKey(choice.modifier);
            if (!monitor.isEnabled.get())
                appState_->startMonitoring();
            break;
        }
    }
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    if (terminated_)
        return;
    terminated_ = true;
    appState_->stopMonitoring();
}

void AppDelegate::setupStatusItem()
{
    menu_ = std::make_unique<QMenu>();
    auto* about = menu_->addAction(QStringLiteral("About Quorvex"));
    connect(about, &QAction::triggered, this, &AppDelegate::showAbout);
    menu_->addSeparator();
    auto* settings = menu_->addAction(QStringLiteral("Settings..."));
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    connect(settings, &QAction::triggered, this, &AppDelegate::showSettings);
    menu_->addSeparator();
    auto* quitAction = menu_->addAction(QStringLiteral("Quit"));
    quitAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quitAction, &QAction::triggered, this, &AppDelegate::quit);

    statusItem_ = std::make_unique<QSystemTrayIcon>();
    statusItem_->setIcon(statusIcon());
    statusItem_->setToolTip(QStringLiteral("Quorvex"));
    statusItem_->setContextMenu(menu_.get());
    // Left click opens the menu too, as a status item does.
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && menu_)
            menu_->popup(QCursor::pos());
    });
    // Without a tray on the desktop this shows nothing; Quorvex runs on, and
    // `quorvex --settings` reaches the settings window instead, which is said
    // once where a person sees it.
    statusItem_->show();
    noTrayNotice_ = std::make_unique<NoTrayNotice>(
        [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
        [] { notraynotice::announce(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")); },
        trayGraceMs);
    noTrayNotice_->start();
}

void AppDelegate::showAbout()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Quorvex"),
                                QStringLiteral("Quorvex\nVersion " QUORVEX_VERSION "\n\n"
                                               "Hold the modifier and press Tab to switch windows."));
    box->setTextFormat(Qt::PlainText);
    box->setIconPixmap(statusIcon().pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A message box blocks every other window of ours by default, and a tiling
    // compositor may well put it behind the settings window it blocks: the
    // box only informs, so nothing waits for it.
    box->setWindowModality(Qt::NonModal);
    box->show();
    box->raise();
    box->activateWindow();
}

void AppDelegate::showSettings()
{
    if (settingsWindow_ && settingsWindow_->isVisible()) {
        settingsWindow_->raise();
        settingsWindow_->requestActivate();
        return;
    }
    if (!settingsEngine_)
        settingsEngine_ = std::make_unique<QQmlEngine>();
    // A new window with a new view; the closed one is released here.
    settingsWindow_.reset();
    settingsWindow_ = createSettingsWindow(*appState_, *settingsEngine_, [] { helppage::open(); });
    if (!settingsWindow_)
        return;
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->requestActivate();
}

void AppDelegate::quit()
{
    applicationWillTerminate();
    QCoreApplication::quit();
}
