// The card box in device pixels, from the GUI application's pixel ratio.
#include "platform/x11/pictures/CardSize.h"

#include <QGuiApplication>

namespace platform::x11 {

PixelSize cardBox()
{
    static const PixelSize box = [] {
        // Without a GUI application there is no screen to be sharp for.
        const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        const double ratio = app ? std::clamp(app->devicePixelRatio(), 1.0, 4.0) : 1.0;
        return PixelSize{int(std::ceil(kCardPointWidth * ratio)), int(std::ceil(kCardPointHeight * ratio))};
    }();
    return box;
}

} // namespace platform::x11
