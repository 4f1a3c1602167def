// Quorvex's entry point: one instance per user and display, the real
// desktop's services, and the application delegate on Qt's event loop.
#include "Sources/QuorvexApp/AppDelegate.h"
#include "Sources/QuorvexApp/CommandLine.h"
#include "Sources/QuorvexApp/SingleInstance.h"
#include "platform/x11/desktop/X11Desktop.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the run through the normal quit path, so the
// keyboard tap is stopped and no grab outlives us.
void quitOnTerminationSignals(AppDelegate& delegate)
{
    // Close-on-exec: a program started from Quorvex must not hold our pipe.
    if (pipe2(signalPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &delegate);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate] {
        char byte;
        [[maybe_unused]] auto got = read(signalPipe[0], &byte, 1);
        delegate.quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt opens the display, so --help works anywhere and a
    // mistyped option never starts a switcher.
    const commandline::Request request = commandline::parse(argc, argv);
    if (request.action != commandline::Action::Run)
        return commandline::answer(request);

    // A fresh panel reaches the screen about three times sooner with the
    // software scene graph than with llvmpipe's OpenGL; the user may override.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication::setOrganizationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    const bool wantsSettings = request.settings;
    SingleInstance instance;
    if (!instance.listen()) {
        if (wantsSettings && SingleInstance::forward(QStringLiteral("settings")))
            return 0;
        std::puts("Quorvex is already running.");
        return 0;
    }

    platform::x11::X11Desktop desktop;
    AppDelegate delegate(desktop.desktop(), desktop.panelWindowHints());
    QObject::connect(&instance, &SingleInstance::settingsRequested, &delegate, &AppDelegate::showSettings);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    quitOnTerminationSignals(delegate);

    QTimer::singleShot(0, &delegate, [&delegate, wantsSettings] {
        delegate.applicationDidFinishLaunching();
        if (wantsSettings)
            delegate.showSettings();
    });
    return app.exec();
}
