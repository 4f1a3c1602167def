// The keyboard monitor on the real X11 tap, for the end-to-end tests. Prints
// each notification as "notify <name>"; SIGUSR1 stops the monitor, SIGUSR2
// starts it, SIGHUP moves on to the next modifier named on the command line
// (printing "modifier <name>"), SIGTERM and SIGINT quit.
#include "Sources/KeyboardMonitor/KeyboardMonitor.h"
#include "tests/e2e/support/PrintedNotifications.h"
#include "tests/e2e/support/SignalsOnLoop.h"
#include "platform/Log.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/x11/keyboard/X11Keyboard.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    std::vector<ModifierKey> modifiers;
    for (int i = 1; i < argc; ++i) {
        const auto key = modifierkey::fromRawValue(argv[i]);
        if (!key) {
            std::fprintf(stderr, "usage: %s Option|Control|Command...\n", argv[0]);
            return 2;
        }
        modifiers.push_back(*key);
    }
    if (modifiers.empty())
        modifiers.push_back(ModifierKey::command);

    platform::qt::QtMainQueue queue;
    platform::x11::X11Keyboard keyboard;
    KeyboardMonitor monitor(queue, keyboard);
    e2e::printNotifications(monitor);

    std::size_t current = 0;
    monitor.setActiveModifier(modifiers[current]);

    e2e::SignalsOnLoop orders;
    const bool listening = orders.listen({SIGUSR1, SIGUSR2, SIGHUP, SIGTERM, SIGINT}, [&](int signal) {
        switch (signal) {
        case SIGUSR1:
            monitor.stop();
            break;
        case SIGUSR2:
            monitor.start();
            break;
        case SIGHUP:
            current = (current + 1) % modifiers.size();
            monitor.setActiveModifier(modifiers[current]);
            platform::logLine(std::string("modifier ") + std::string(modifierkey::rawValue(modifiers[current])));
            break;
        default:
            app.quit();
        }
    });
    if (!listening)
        return 1;

    monitor.start();
    return app.exec();
}
