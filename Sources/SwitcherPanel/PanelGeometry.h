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

// A screen as Qt reports it: `geometry` in logical pixels, except that its
// top-left is where the screen starts in device pixels (Qt scales a screen's
// size, never its position), and the screen's device pixel ratio.
struct QtScreen {
    QRect geometry;
    double ratio = 1.0;

    // The screen in the root window's device pixels.
    QRect native() const;
};

// Screen frames are in points, relative to the primary monitor's
// bottom-left, y upward; `ratio` device pixels make a point. Where the
// primary monitor's top-left lies in the root window's device pixels: the
// one offset that puts every screen frame onto a screen Qt knows, or none
// when no offset does.
std::optional<QPoint> primaryOrigin(const std::vector<platform::Rect>& screens, double ratio,
                                    const QList<QtScreen>& qtScreens);

// A rectangle in screen coordinates as the logical geometry Qt places a
// window with. The frame is scaled to device pixels around the primary's
// top-left (at `primaryOrigin`), then into the logical pixels of the Qt
// screen holding its centre. Without a screen list the rectangle's own
// screen, `fallbackScreen`, stands in for the primary.
QRect toGlobal(const platform::Rect& rect, const std::vector<platform::Rect>& screens,
               const platform::Rect& fallbackScreen, double ratio = 1.0, QPoint primaryOrigin = {},
               const QList<QtScreen>& qtScreens = {});

} // namespace panelgeometry
