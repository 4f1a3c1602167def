// The window services of the X11 desktop on one shared connection, built
// and torn down together.
#pragma once

#include "platform/x11/clients/ClientScanner.h"
#include "platform/x11/clients/FocusHistory.h"
#include "platform/x11/pictures/Downscaler.h"
#include "platform/x11/clients/IconReader.h"
#include "platform/x11/pictures/PixmapTracker.h"
#include "platform/x11/clients/WindowActivator.h"
#include "platform/x11/pictures/WindowCapture.h"
#include "platform/x11/services/X11Accessibility.h"
#include "platform/x11/services/X11Applications.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/services/X11Permissions.h"
#include "platform/x11/services/X11WindowServer.h"
#include "platform/xdg/DesktopEntries.h"
#include "platform/xdg/ThemedIcons.h"

#include <string>

namespace platform::x11 {

class WindowServices {
public:
    // The environment's DISPLAY when `display` is empty. Without a display
    // every service answers "nothing" instead of failing.
    explicit WindowServices(const std::string& display = {});

    X11WindowServer& windowServer() { return windowServer_; }
    X11Applications& applications() { return applications_; }
    X11Accessibility& accessibility() { return accessibility_; }
    X11Permissions& permissions() { return permissions_; }
    X11Connection& connection() { return connection_; }
    Downscaler& downscaler() { return downscaler_; }

private:
    X11Connection connection_;
    ClientScanner scanner_;
    xdg::DesktopEntries desktopEntries_;
    xdg::ThemedIcons themedIcons_;
    FocusHistory focusHistory_;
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

} // namespace platform::x11
