// Builds the real services in dependency order and hands out references.
#include "platform/x11/desktop/X11Desktop.h"

#include "platform/qt/BootClock.h"
#include "platform/qt/QSettingsStore.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/x11/keyboard/X11Keyboard.h"
#include "platform/x11/panel/X11PanelWindowHints.h"
#include "platform/x11/services/WindowServices.h"

namespace platform::x11 {

// Holds every service as a member of one heap object and hands out references into it, so what
// callers receive lives no longer than the X11Desktop. Members are built from top to bottom and
// destroyed in reverse. desktop is initialised from the members above it, so it has to stay below
// them.
struct X11Desktop::Services {
    platform::qt::QtMainQueue mainQueue;
    platform::qt::BootClock clock;
    platform::qt::QSettingsStore settings;
    X11Keyboard keyboard;
    platform::x11::WindowServices windows;
    X11PanelWindowHints panelHints;
    platform::Desktop desktop{mainQueue,
                              clock,
                              settings,
                              keyboard,
                              windows.windowServer(),
                              windows.applications(),
                              windows.accessibility(),
                              windows.permissions()};
};

X11Desktop::X11Desktop() : services_(std::make_unique<Services>()) {}

// Defined where Services is a complete type, because unique_ptr cannot delete an incomplete one.
X11Desktop::~X11Desktop() = default;

const platform::Desktop& X11Desktop::desktop() const
{
    return services_->desktop;
}

platform::PanelWindowHints& X11Desktop::panelWindowHints()
{
    return services_->panelHints;
}

} // namespace platform::x11
