// Shows the switcher panel over the real windows of an X desktop, as the
// application would, and reports on stdout what the end-to-end tests wait for.
//
//   panel_e2e_driver [--backend software|opengl] [--cycles <n>]
//
// Lines printed:
//   panel <xid> <x> <y> <width> <height> cards=<n> selected=<i> first-frame-ms=<t> refresh-ms=<t>
//   closed          once that panel has gone (a click confirmed the session)
// With --cycles the switcher is then closed and opened n more times, each
// reported as "cycle <k> refresh-ms=<t> first-frame-ms=<t>", then "cycles done".
#include "Sources/AppState/AppState.h"
#include "Sources/SwitcherPanel/SwitcherPanelController.h"
#include "platform/qt/BootClock.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimSettingsStore.h"
#include "platform/x11/panel/X11PanelWindowHints.h"
#include "platform/x11/services/WindowServices.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

void say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int cycles = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray option(argv[i]);
        const QByteArray value(argv[i + 1]);
        if (option == "--backend" && value == "opengl")
            qputenv("QSG_RHI_BACKEND", "opengl");
        else if (option == "--backend")
            qputenv("QT_QUICK_BACKEND", "software");
        else if (option == "--cycles")
            cycles = value.toInt();
    }
    QGuiApplication app(argc, argv);

    platform::x11::WindowServices services;
    platform::qt::QtMainQueue mainQueue;
    platform::qt::BootClock clock;
    // The session's settings and keys are not what these tests look at.
    platform::sim::SimSettingsStore settings;
    platform::sim::SimKeyboard keyboard;
    const platform::Desktop desktop{mainQueue,
                                    clock,
                                    settings,
                                    keyboard,
                                    services.windowServer(),
                                    services.applications(),
                                    services.accessibility(),
                                    services.permissions()};
    AppState appState(desktop);
    platform::x11::X11PanelWindowHints hints;
    auto controller = std::make_shared<SwitcherPanelController>(mainQueue, services.windowServer(), hints);
    appState.panelController = controller;

    int showing = 0;         // how many panels have been shown
    qint64 refreshMs = -1;   // the last opening's refresh of the window list
    QElapsedTimer sinceShow;

    auto openSwitcher = [&] {
        QElapsedTimer refresh;
        refresh.start();
        appState.showSwitcher(false);
        refreshMs = refresh.elapsed();
    };

    // Once a panel has faded in: report it, then maybe open the switcher again.
    auto onShown = [&](QQuickWindow* panel, qint64 firstFrameMs) {
        const int index = showing++;
        if (index == 0) {
            const QRect g = panel->geometry();
            say(QStringLiteral("panel %1 %2 %3 %4 %5 cards=%6 selected=%7 first-frame-ms=%8 refresh-ms=%9")
                    .arg(panel->winId()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                    .arg(appState.windowManager().windows.get().size())
                    .arg(appState.windowManager().selectedIndex.get())
                    .arg(firstFrameMs).arg(refreshMs).toLatin1());
        } else {
            say(QStringLiteral("cycle %1 refresh-ms=%2 first-frame-ms=%3")
                    .arg(index).arg(refreshMs).arg(firstFrameMs).toLatin1());
        }
        if (index >= cycles) {
            if (cycles > 0)
                say("cycles done");
            // Report when a click has confirmed the session and the panel went.
            QPointer<QQuickWindow> watched = panel;
            auto* watch = new QTimer(&app);
            QObject::connect(watch, &QTimer::timeout, [watched, watch] {
                if (watched.isNull()) {
                    say("closed");
                    watch->deleteLater();
                }
            });
            watch->start(10);
            return;
        }
        appState.hideSwitcher();
        mainQueue.async(openSwitcher);
    };

    // As the application shell does: the panel follows the visibility flag,
    // one main-queue turn later.
    auto visibility = appState.isSwitcherVisible.subscribe([&](const bool& visible) {
        mainQueue.async([&, visible] {
            if (!visible) {
                controller->hidePanel();
                return;
            }
            sinceShow.start();
            controller->showPanel(appState);
            QQuickWindow* panel = controller->panel();
            if (!panel)
                return;
            auto framed = std::make_shared<bool>(false);
            QObject::connect(panel, &QQuickWindow::frameSwapped, panel, [&, panel, framed] {
                if (std::exchange(*framed, true))
                    return;
                const qint64 firstFrameMs = sinceShow.elapsed();
                // After the fade, so that a screenshot shows the panel whole.
                QTimer::singleShot(SwitcherPanelController::fadeInMilliseconds + 100, panel,
                                   [&, panel, firstFrameMs] { onShown(panel, firstFrameMs); });
            });
        });
    });

    mainQueue.async(openSwitcher);
    return app.exec();
}
