// The whole real desktop on a wlroots Wayland compositor, built together for the program's entry point.
#pragma once

#include "platform/Desktop.h"
#include "platform/PanelWindowHints.h"
#include "platform/wayland/desktop/CompositorProbe.h"

#include <memory>

namespace platform::wayland {

class WaylandDesktop {
public:
    // Needs a QGuiApplication on Qt's Wayland plugin; `offer` is what the
    // compositor offered when it was chosen.
    explicit WaylandDesktop(CompositorOffer offer);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    const platform::Desktop& desktop() const;
    platform::PanelWindowHints& panelWindowHints();

    // `quorvex --next` (false) or `--previous` (true) from a compositor's
    // binding: as the trigger with Tab or Shift+Tab; false when no tap
    // could take it.
    bool trigger(bool previous);

private:
    struct Services;
    std::unique_ptr<Services> services_;
};

} // namespace platform::wayland
