// One look at the windows: each toplevel in order of use with what the
// compositor's places add (process, rectangle, workspace, output).
#pragma once

#include "platform/wayland/WindowPlaces.h"
#include "platform/wayland/toplevels/Outputs.h"
#include "platform/wayland/toplevels/Toplevels.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::wayland {

struct WindowRow {
    Toplevel toplevel;
    // The owning process; where the compositor does not say, a negative
    // number of the app_id's own (WindowTable::ownerOfAppId).
    std::int32_t pid = 0;
    // Global layout coordinates. The place's rectangle; without one (a
    // window the places do not show, or one of no size, as the scratchpad's
    // are) the output it is on, so that it still has an area to go to.
    Rect rect;
    // The output the window is on, by registry name; none when unknown.
    std::optional<std::uint32_t> output;
    // On a workspace shown on some output, and not minimized.
    bool onCurrentWorkspace = false;
    // Its place, an index into WindowTable::places.
    std::optional<std::size_t> place;
};

struct WindowTable {
    std::vector<WindowRow> rows;
    std::vector<WindowPlace> places;
    // In the order the compositor announced them: the first is the primary.
    std::vector<OutputInfo> outputs;

    // The owner of windows whose process is unknown: a number no process can
    // have, the same for every window of one app_id, so that windows of
    // different applications never share an icon or an application element.
    static std::int32_t ownerOfAppId(const std::string& appId);

    static WindowTable build(const Toplevels& toplevels, std::vector<WindowPlace> places,
                             std::vector<OutputInfo> outputs);

    const WindowRow* row(std::uint32_t id) const;
    // The output of the focused window: the activated toplevel's, else the focused place's.
    std::optional<OutputInfo> focusedOutput() const;
};

} // namespace platform::wayland
