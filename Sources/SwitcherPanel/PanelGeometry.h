// Where the switcher panel goes: its size and place from the main screen's frame.
#pragma once

#include "platform/Geometry.h"

#include <QRect>

#include <optional>
#include <vector>

namespace panelgeometry {

inline constexpr double height = 220;
inline constexpr double widthFraction = 0.8;
inline constexpr double maxWidth = 1200;
// The panel's centre sits this far above the centre of the screen.
inline constexpr double raise = 100;

// The panel in screen coordinates (origin bottom-left, y upward): as wide as
// 0.8 of the frame, at most 1200, centred horizontally, 100 above the middle.
platform::Rect contentRect(const platform::Rect& mainScreenFrame);

// A rectangle in screen coordinates as Qt's global coordinates (origin at the
// top-left of the virtual desktop, y downward). The two spaces share x, and
// their y axes meet at the top edge of the primary screen, the first of
// `screens`; without a screen list the rectangle's own screen stands in.
QRect toGlobal(const platform::Rect& rect, const std::vector<platform::Rect>& screens,
               const platform::Rect& fallbackScreen);

} // namespace panelgeometry
