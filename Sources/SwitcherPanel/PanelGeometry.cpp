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

namespace {

// The frame relative to the primary's top-left, y downward.
QRectF fromPrimaryTop(const platform::Rect& rect, double primaryTop)
{
    return QRectF(rect.x, primaryTop - (rect.y + rect.height), rect.width, rect.height);
}

} // namespace

QRect toGlobal(const platform::Rect& rect, const std::vector<platform::Rect>& screens,
               const platform::Rect& fallbackScreen, QPoint primaryOrigin)
{
    const platform::Rect& primary = screens.empty() ? fallbackScreen : screens.front();
    const QRectF r = fromPrimaryTop(rect, primary.y + primary.height).translated(primaryOrigin);
    // Round the edges, not the sizes, so that neighbouring rectangles stay flush.
    const int left = static_cast<int>(std::lround(r.left()));
    const int right = static_cast<int>(std::lround(r.left() + r.width()));
    const int top = static_cast<int>(std::lround(r.top()));
    const int bottom = static_cast<int>(std::lround(r.top() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}

std::optional<QPoint> primaryOrigin(const std::vector<platform::Rect>& screens, const QList<QRect>& qtScreens)
{
    if (screens.empty())
        return std::nullopt;
    const double primaryTop = screens.front().y + screens.front().height;
    const QRect primary = fromPrimaryTop(screens.front(), primaryTop).toAlignedRect();
    for (const QRect& candidate : qtScreens) {
        if (candidate.size() != primary.size())
            continue;
        const QPoint offset = candidate.topLeft() - primary.topLeft();
        const bool fitsAll = std::all_of(screens.begin(), screens.end(), [&](const platform::Rect& frame) {
            return qtScreens.contains(fromPrimaryTop(frame, primaryTop).toAlignedRect().translated(offset));
        });
        if (fitsAll)
            return offset;
    }
    return std::nullopt;
}

} // namespace panelgeometry
