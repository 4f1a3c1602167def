// The window services of the X11 desktop on one shared connection, built
// and torn down together.
#pragma once

#include "ClientScanner.h"
#include "Downscaler.h"
#include "IconReader.h"
#include "PixmapTracker.h"
#include "WindowActivator.h"
#include "WindowCapture.h"
#include "X11Accessibility.h"
#include "X11Applications.h"
#include "X11Connection.h"
#include "X11Permissions.h"
#include "X11WindowServer.h"

#include <string>

namespace x11 {

class X11DesktopServices {
public:
    // The environment's DISPLAY when `display` is empty. Without a display
    // every service answers "nothing" instead of failing.
    explicit X11DesktopServices(const std::string& display = {});

    X11WindowServer& windowServer() { return windowServer_; }
    X11Applications& applications() { return applications_; }
    X11Accessibility& accessibility() { return accessibility_; }
    X11Permissions& permissions() { return permissions_; }
    X11Connection& connection() { return connection_; }
    Downscaler& downscaler() { return downscaler_; }

private:
    X11Connection connection_;
    ClientScanner scanner_;
    IconReader icons_;
    Downscaler downscaler_;
    PixmapTracker tracker_;
    WindowCapture capture_;
    WindowActivator activator_;
    X11WindowServer windowServer_;
    X11Applications applications_;
    X11Accessibility accessibility_;
    X11Permissions permissions_;
};

} // namespace x11
