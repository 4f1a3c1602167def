// Quorvex's entry point: the desktop to run on, one instance per user and
// display, the real desktop's services, and the application delegate on
// Qt's event loop.
#include "Sources/QuorvexApp/AppDelegate.h"
#include "Sources/QuorvexApp/BackendChoice.h"
#include "Sources/QuorvexApp/CommandLine.h"
#include "Sources/QuorvexApp/DisplayName.h"
#include "Sources/QuorvexApp/InstanceChannel.h"
#include "Sources/QuorvexApp/SingleInstance.h"
#include "Sources/QuorvexApp/TriggerRefusal.h"
#include "Sources/QuorvexApp/TriggerRequest.h"
#include "platform/wayland/desktop/CompositorProbe.h"
#include "platform/wayland/desktop/WaylandDesktop.h"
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
#include <functional>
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
std::optional<int> claimTheDisplay(bool wantsSettings, const std::string& displayName)
{
    std::string problem;
    const std::string directory = instance::channelDirectory(problem);
    if (directory.empty()) {
        std::fprintf(stderr, "Quorvex cannot start: %s.\n", problem.c_str());
        return 1;
    }
    liveChannel = new instance::InstanceChannel(directory, displayName);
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
    case instance::InstanceChannel::Reply::refused:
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

// `quorvex --next` / `--previous`: to the running Quorvex, no display opened.
int sendTrigger(commandline::Trigger trigger)
{
    std::string problem;
    const std::string directory = instance::channelDirectory(problem);
    if (directory.empty()) {
        std::fprintf(stderr, "Quorvex was not told: %s.\n", problem.c_str());
        return 1;
    }
    const auto names = instance::sessionNames(qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                                              qEnvironmentVariable("DISPLAY").toStdString());
    const auto result = instance::sendTrigger(directory, names, trigger == commandline::Trigger::previous,
                                              std::chrono::seconds(3));
    if (!result.line.empty())
        std::fprintf(stderr, "%s\n", result.line.c_str());
    return result.status;
}

struct Backend {
    backend::Choice choice;
    platform::wayland::CompositorOffer offer;
};

// Decided before Qt opens anything: Qt aborts on a display it cannot open,
// and on Wayland it must be told to give the panel no shell role.
Backend chooseBackend()
{
    Backend chosen;
    const backend::Environment environment{qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                                           qEnvironmentVariable("DISPLAY").toStdString(),
                                           qEnvironmentVariable("QT_QPA_PLATFORM").toStdString()};
    const backend::Probes probes{
        [&chosen] {
            chosen.offer = platform::wayland::probeCompositor();
            return backend::WaylandAnswer{chosen.offer.reached,
                                          chosen.offer.offers(platform::wayland::windowListInterface)};
        },
        [] {
            backend::X11Answer answer{platform::x11::displayProblem(), false};
            if (!answer.problem)
                answer.xwayland = platform::x11::displayIsXwayland();
            return answer;
        }};
    chosen.choice = backend::choose(environment, probes);
    return chosen;
}

template<typename RealDesktop>
int run(QApplication& app, RealDesktop& desktop, bool wantsSettings,
        std::function<void(SingleInstance&, AppDelegate&)> wire = {})
{
    SingleInstance instance(liveChannel->listenFd());
    AppDelegate delegate(desktop.desktop(), desktop.panelWindowHints());
    QObject::connect(&instance, &SingleInstance::settingsRequested, &delegate, &AppDelegate::showSettings);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    if (wire)
        wire(instance, delegate);
    quitOnTerminationSignals(delegate);

    QTimer::singleShot(0, &delegate, [&delegate, wantsSettings] {
        delegate.applicationDidFinishLaunching();
        if (wantsSettings)
            delegate.showSettings();
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt opens the display, so --help works anywhere and a
    // mistyped option never starts a switcher.
    const commandline::Request request = commandline::parse(argc, argv);
    if (request.action != commandline::Action::Run)
        return commandline::answer(request);

    if (request.trigger != commandline::Trigger::none)
        return sendTrigger(request.trigger);

    // Qt aborts when it cannot open the display; say why and stop instead.
    const Backend chosen = chooseBackend();
    if (chosen.choice.kind == backend::Kind::none) {
        std::fprintf(stderr, "%s\n", chosen.choice.line.c_str());
        return 1;
    }
    const bool wayland = chosen.choice.kind == backend::Kind::wayland;
    if (wayland) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "wayland");
        // The panel's window gets no shell role from Qt; it is made a
        // layer-shell overlay instead (platform/wayland/overlay).
        qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
    }
    // Without a session bus libdbus would start one for us (dbus-launch
    // --autolaunch) that outlives Quorvex; the tray does without it.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const bool wantsSettings = request.settings;
    const std::string displayName = wayland
        ? instance::canonicalWaylandDisplay(qEnvironmentVariable("WAYLAND_DISPLAY").toStdString())
        : instance::canonicalDisplay(qgetenv("DISPLAY").toStdString());
    if (const auto status = claimTheDisplay(wantsSettings, displayName))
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

    if (wayland) {
        platform::wayland::WaylandDesktop desktop(chosen.offer);
        return run(app, desktop, wantsSettings, [&desktop](SingleInstance& instance, AppDelegate& delegate) {
            instance.setTriggerHandler([&desktop, &delegate](bool previous) {
                return desktop.trigger(previous) ? std::string()
                                                 : triggerrefusal::onWayland(delegate.appState().keyboardMonitor());
            });
        });
    }
    platform::x11::X11Desktop desktop;
    return run(app, desktop, wantsSettings, [](SingleInstance& instance, AppDelegate& delegate) {
        instance.setTriggerHandler([&delegate](bool) {
            return triggerrefusal::onX11(delegate.appState().keyboardMonitor().activeModifier());
        });
    });
}
