// Main-thread work that touches the file system, run in a later turn of the
// event loop and never while a switcher session holds the keyboard.
#pragma once

#include <QObject>

#include <functional>

namespace platform::xdg {

// Runs `work` on `context`'s thread once the events queued before it are
// handled and no session holds the keyboard (checked again every tenth of a
// second while one does). Dropped when `context` is destroyed first.
void runWhenIdle(QObject* context, std::function<void()> work);

} // namespace platform::xdg
