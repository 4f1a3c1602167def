// Deferring file work to the time between sessions.
#include "platform/xdg/IdleFileWork.h"

#include "platform/KeyboardHold.h"

#include <QTimer>

namespace platform::xdg {

namespace {

// Work waits in a single-shot timer that is armed again while the keyboard is held, so it never
// runs inside the caller's own call.
constexpr int kRecheckMs = 100;

void runAfter(int ms, QObject* context, std::function<void()> work)
{
    QTimer::singleShot(ms, context, [context, work = std::move(work)]() mutable {
        if (platform::keyboardhold::active()) {
            // A fresh timer, not a nested call: a long hold does not deepen the stack.
            runAfter(kRecheckMs, context, std::move(work));
            return;
        }
        work();
    });
}

} // namespace

void runWhenIdle(QObject* context, std::function<void()> work)
{
    runAfter(0, context, std::move(work));
}

} // namespace platform::xdg
