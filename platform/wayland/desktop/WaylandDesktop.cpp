// Builds the Wayland services in dependency order and hands out references.
#include "platform/wayland/desktop/WaylandDesktop.h"

#include "platform/qt/BootClock.h"
#include "platform/qt/QSettingsStore.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/wayland/desktop/WaylandPermissions.h"
#include "platform/wayland/keys/WaylandKeyboard.h"
#include "platform/wayland/overlay/LayerShellPanelHints.h"
#include "platform/wayland/services/WaylandWindowServices.h"
#include "platform/wayland/sway/SwayTree.h"

#include <QtGlobal>

#include <string>

namespace platform::wayland {

namespace {

// A compositor without an IPC of its own tells nothing of places.
class NoPlaces : public WindowPlaces {
public:
    std::vector<WindowPlace> places() override { return {}; }
};

// Never returns null: an empty socket path, or a connect that yields nothing, falls back to
// NoPlaces, so Services can dereference the result unchecked.
std::unique_ptr<WindowPlaces> placesOf(const std::string& swaySocket)
{
    if (!swaySocket.empty()) {
        if (auto tree = sway::SwayTree::connect(swaySocket))
            return tree;
    }
    return std::make_unique<NoPlaces>();
}

} // namespace

// Members are built in the order they are declared and destroyed in reverse, and that order
// carries the dependencies: swaySocket feeds places and keyboard, windows takes *places,
// panelHints takes the keyboard's feed, and desktop comes last because it is put together from the
// others. Moving a member above one it uses would hand it an object not yet built.
struct WaylandDesktop::Services {
    // Only permissions is named here, yet keyboard and panelHints are ready by then, since
    // declaration order decides and not this list.
    explicit Services(CompositorOffer offer)
        : permissions(std::move(offer), keyboard, panelHints.available())
    {
    }

    // An unset variable reads as an empty string, which stands for "no sway" in placesOf and in
    // the keyboard.
    const std::string swaySocket = qEnvironmentVariable("SWAYSOCK").toStdString();
    platform::qt::QtMainQueue mainQueue;
    platform::qt::BootClock clock;
    platform::qt::QSettingsStore settings;
    std::unique_ptr<WindowPlaces> places = placesOf(swaySocket);
    WaylandKeyboard keyboard{swaySocket};
    WaylandWindowServices windows{*places};
    LayerShellPanelHints panelHints{&keyboard.keyFeed()};
    WaylandPermissions permissions;
    platform::Desktop desktop{mainQueue,
                              clock,
                              settings,
                              keyboard,
                              windows.windowServer(),
                              windows.applications(),
                              windows.accessibility(),
                              permissions};
};

WaylandDesktop::WaylandDesktop(CompositorOffer offer) : services_(std::make_unique<Services>(std::move(offer))) {}

// Defaulted here because the header only declares Services, and unique_ptr needs the full type to
// delete it.
WaylandDesktop::~WaylandDesktop() = default;

const platform::Desktop& WaylandDesktop::desktop() const
{
    // Refers into services_, so it is valid only as long as this object lives.
    return services_->desktop;
}

platform::PanelWindowHints& WaylandDesktop::panelWindowHints()
{
    return services_->panelHints;
}

bool WaylandDesktop::trigger(bool previous)
{
    return services_->keyboard.trigger(previous);
}

} // namespace platform::wayland
