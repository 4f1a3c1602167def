// The keyboard monitor on the real Wayland tap over a running sway's IPC, for
// the end-to-end tests. Prints "enabled" or "failure <cause> <holder>" after
// each start, "notify <name>" for each notification; SIGUSR1 stops the
// monitor, SIGUSR2 starts it, SIGTERM and SIGINT stop it and quit.
#include "Sources/KeyboardMonitor/KeyboardMonitor.h"
#include "tests/e2e/support/PrintedNotifications.h"
#include "tests/e2e/support/SignalsOnLoop.h"
#include "platform/Log.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/wayland/keys/WaylandKeyboard.h"

#include <QCoreApplication>

#include <csignal>
#include <string>

namespace {

void reportStart(KeyboardMonitor& monitor)
{
    if (monitor.isEnabled.get()) {
        platform::logLine("enabled");
        return;
    }
    const platform::TapFailure failure = monitor.tapFailure.get();
    platform::logLine("failure " + std::to_string(static_cast<int>(failure.cause)) + " " + failure.holder);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SWAYSOCK\n", argv[0]);
        return 2;
    }
    platform::qt::QtMainQueue queue;
    platform::wayland::WaylandKeyboard keyboard(argv[1]);
    KeyboardMonitor monitor(queue, keyboard);
    e2e::printNotifications(monitor);
    monitor.setActiveModifier(ModifierKey::command);

    e2e::SignalsOnLoop orders;
    const bool listening = orders.listen({SIGUSR1, SIGUSR2, SIGTERM, SIGINT}, [&](int signal) {
        switch (signal) {
        case SIGUSR1:
            monitor.stop();
            platform::logLine("stopped");
            break;
        case SIGUSR2:
            monitor.start();
            reportStart(monitor);
            break;
        default:
            // As the program does: the tap stops before the loop ends.
            monitor.stop();
            app.quit();
        }
    });
    if (!listening)
        return 1;

    monitor.start();
    reportStart(monitor);
    return app.exec();
}
