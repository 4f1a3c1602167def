// The EWMH window types we tell apart, and the list layer each one gets.
#pragma once

#include "platform/x11/connection/Atoms.h"

#include <cstdint>
#include <span>

namespace platform::x11 {

enum class WindowType {
    untyped, normal, dialog, desktop, dock, toolbar, menu, utility, splash,
    dropdownMenu, popupMenu, tooltip, notification, combo, dnd,
};

// The first type in the property's list that we know; untyped when none is.
WindowType windowTypeFrom(std::span<const std::uint32_t> types, const Atoms& atoms);

// Ordinary windows share layer 0; everything that floats above or lies
// below them gets a layer of its own so that a window list can leave it out.
std::int32_t layerFor(WindowType type);

} // namespace platform::x11
