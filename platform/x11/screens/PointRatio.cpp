// The device pixel ratio of Qt's primary screen.
#include "platform/x11/screens/PointRatio.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace platform::x11 {

double pointRatio()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? std::clamp(screen->devicePixelRatio(), 0.25, 8.0) : 1.0;
}

} // namespace platform::x11
