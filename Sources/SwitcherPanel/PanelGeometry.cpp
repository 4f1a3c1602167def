// Panel size, placement and the flip from screen to Qt coordinates.
#include "Sources/SwitcherPanel/PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace panelgeometry {

platform::Rect contentRect(const platform::Rect& frame)
{
    const double width = std::min(frame.width * widthFraction, maxWidth);
    const double midX = frame.x + frame.width * 0.5;
    const double midY = frame.y + frame.height * 0.5;
    return {midX - width * 0.5, midY - height * 0.5 + raise, width, height};
}

QRect toGlobal(const platform::Rect& rect, const std::vector<platform::Rect>& screens,
               const platform::Rect& fallbackScreen)
{
    const platform::Rect& primary = screens.empty() ? fallbackScreen : screens.front();
    const double primaryTop = primary.y + primary.height;
    // Round the edges, not the sizes, so that neighbouring rectangles stay flush.
    const int left = static_cast<int>(std::lround(rect.x));
    const int right = static_cast<int>(std::lround(rect.x + rect.width));
    const int top = static_cast<int>(std::lround(primaryTop - (rect.y + rect.height)));
    const int bottom = static_cast<int>(std::lround(primaryTop - rect.y));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace panelgeometry
