// The application shell's work, in launch order.
#include "Sources/QuorvexApp/AppDelegate.h"

#include "Sources/QuorvexApp/HelpPage.h"
#include "Sources/QuorvexApp/LaunchAlert.h"
#include "Sources/QuorvexApp/SettingsWindow.h"
#include "Sources/SwitcherPanel/SwitcherPanelController.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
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

QString appLocation()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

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
    // Nothing to do for "accessory": Quorvex never opens a main window and its
    // only windows (panel, settings) stay out of the taskbar or are transient.
    setupStatusItem();
    appState_->panelController = panelController_;
    appState_->checkPermissions();
    appState_->startMonitoring();

    if (!appState_->keyboardMonitor().isEnabled.get()) {
        if (launchalert::run(appLocation())) {
            helppage::open();
        } else {
            quit();
            return;
        }
    }

    auto self = liveness_.weak(this);
    auto& queue = desktop_.mainQueue;
    cancellables_.push_back(appState_->isSwitcherVisible.subscribe([self, &queue](const bool& visible) {
        // Always a later turn: never inside the assignment that produced it.
        queue.async([self, visible] {
            auto* delegate = self.lock();
            if (!delegate)
                return;
            if (visible)
                delegate->panelController_->showPanel(*delegate->appState_);
            else
                delegate->panelController_->hidePanel();
        });
    }));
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
    // `quorvex --settings` reaches the settings window instead.
    statusItem_->show();
}

void AppDelegate::showAbout()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Quorvex"),
                                QStringLiteral("Quorvex\nVersion 1.0.0\n\n"
                                               "Hold the modifier and press Tab to switch windows."));
    box->setTextFormat(Qt::PlainText);
    box->setIconPixmap(statusIcon().pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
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
