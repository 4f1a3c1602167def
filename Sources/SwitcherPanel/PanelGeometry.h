// Where the switcher panel goes: its size and place from the main screen's frame.
#pragma once

#include "platform/Geometry.h"

#include <QList>
#include <QPoint>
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

// A rectangle in screen coordinates as Qt's global coordinates (the X root
// window's: origin at its top-left, y downward). Screen coordinates have
// their origin at the bottom-left of the primary monitor, the first of
// `screens` (without a list, the rectangle's own screen stands in), and
// y upward: the primary's height is where the two y axes meet.
// `primaryOrigin` is where the primary monitor's top-left lies in root
// coordinates.
QRect toGlobal(const platform::Rect& rect, const std::vector<platform::Rect>& screens,
               const platform::Rect& fallbackScreen, QPoint primaryOrigin = {});

// Where the primary monitor's top-left lies among Qt's screens (root
// coordinates): the one offset that puts every screen frame onto a screen
// Qt knows, or none when no offset does.
std::optional<QPoint> primaryOrigin(const std::vector<platform::Rect>& screens, const QList<QRect>& qtScreens);

} // namespace panelgeometry
