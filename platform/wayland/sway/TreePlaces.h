// sway's get_tree answer turned into one place per window.
#pragma once

#include "platform/wayland/WindowPlaces.h"

#include <QByteArray>

#include <vector>

namespace platform::wayland::sway {

// Windows in sway's focus order (focusRank 0 first). Anything that is not a
// tree of sway's shape yields what could be read of it, never an error.
std::vector<WindowPlace> placesFromTree(const QByteArray& json);

} // namespace platform::wayland::sway
