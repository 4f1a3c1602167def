// Which windows the screen shows whole: visible, and overlapped by no other
// visible window (a floating window may lie over a tiled one, and which is
// on top is not known from the places).
#pragma once

#include "platform/wayland/WindowPlaces.h"

#include <cstddef>
#include <vector>

namespace platform::wayland {

// Indices into `places`.
std::vector<std::size_t> uncoveredPlaces(const std::vector<WindowPlace>& places);

} // namespace platform::wayland
