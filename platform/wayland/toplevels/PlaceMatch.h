// Which of the compositor's window places belongs to which toplevel.
//
// sway 1.7 shares no id between its tree and the window list, so the rule
// is: the same app_id and the same title; among several such places, the one
// whose focus agrees with the toplevel's activated state, then the one on an
// output the toplevel is on, then the compositor's focus order against the
// toplevels' order of use. Each place goes to one toplevel at most. Two
// windows alike in all of these may swap places; their pictures and bounds
// may then swap, but activation never does: it goes by the toplevel itself.
#pragma once

#include "platform/wayland/WindowPlaces.h"
#include "platform/wayland/toplevels/Toplevels.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::wayland {

// The output name of a registry name (empty when unknown).
using OutputNameOf = std::function<std::string(std::uint32_t output)>;

// For each of `toplevels` (in the order given), the index of its place in
// `places`, or none.
std::vector<std::optional<std::size_t>> matchPlaces(const std::vector<const Toplevel*>& toplevels,
                                                    const std::vector<WindowPlace>& places,
                                                    const OutputNameOf& outputName);

} // namespace platform::wayland
