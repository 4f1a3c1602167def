// Quorvex's entry point: one instance per user and display, the real
// desktop's services, and the application delegate on Qt's event loop.
#include "Sources/QuorvexApp/AppDelegate.h"
#include "Sources/QuorvexApp/CommandLine.h"
#include "Sources/QuorvexApp/DisplayName.h"
#include "Sources/QuorvexApp/InstanceChannel.h"
#include "Sources/QuorvexApp/SingleInstance.h"
#include "platform/x11/connection/DisplayProbe.h"
#include "platform/x11/desktop/X11Desktop.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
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

// Qt's X11 plugin ends the process with exit() when the display goes away;
// the channel is removed on that path too, as on every ordinary one.
instance::InstanceChannel* liveChannel = nullptr;

void releaseChannel()
{
    if (liveChannel)
        liveChannel->release();
}

// Becomes the one Quorvex of this user on this display, or hands the request
// to the one that is; the exit status when this start ends here.
std::optional<int> claimTheDisplay(bool wantsSettings)
{
    std::string problem;
    const std::string directory = instance::channelDirectory(problem);
    if (directory.empty()) {
        std::fprintf(stderr, "Quorvex cannot start: %s.\n", problem.c_str());
        return 1;
    }
    liveChannel = new instance::InstanceChannel(directory, instance::canonicalDisplay(qgetenv("DISPLAY").toStdString()));
    std::atexit(releaseChannel);
    switch (liveChannel->claim()) {
    case instance::InstanceChannel::Claim::owner:
        return std::nullopt;
    case instance::InstanceChannel::Claim::failed:
        std::fprintf(stderr, "Quorvex cannot start: %s.\n", liveChannel->error().c_str());
        return 1;
    case instance::InstanceChannel::Claim::running:
        break;
    }
    pid_t pid = 0;
    const auto reply = liveChannel->forward(wantsSettings ? "settings" : "ping", std::chrono::seconds(3), pid);
    const std::string holder = pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string();
    switch (reply) {
    case instance::InstanceChannel::Reply::taken:
        if (!wantsSettings)
            std::puts("Quorvex is already running.");
        return 0;
    case instance::InstanceChannel::Reply::noAnswer:
        std::fprintf(stderr, "Quorvex is already running but does not answer%s.\n", holder.c_str());
        return 1;
    case instance::InstanceChannel::Reply::notOurs:
        std::fprintf(stderr, "Quorvex cannot start: %s is answered by another user's program.\n",
                     liveChannel->socketPath().c_str());
        return 1;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt opens the display, so --help works anywhere and a
    // mistyped option never starts a switcher.
    const commandline::Request request = commandline::parse(argc, argv);
    if (request.action != commandline::Action::Run)
        return commandline::answer(request);

    // Qt aborts when it cannot open the display; say why and stop instead.
    if (const auto problem = platform::x11::displayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    // Without a session bus libdbus would start one for us (dbus-launch
    // --autolaunch) that outlives Quorvex; the tray does without it.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const bool wantsSettings = request.settings;
    if (const auto status = claimTheDisplay(wantsSettings))
        return *status;

    // A fresh panel reaches the screen about three times sooner with the
    // software scene graph than with llvmpipe's OpenGL; the user may override.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication::setOrganizationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    SingleInstance instance(liveChannel->listenFd());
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
