// Panel size, placement, and the way from points in screen coordinates to Qt's window geometry.
#include "Sources/SwitcherPanel/PanelGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace panelgeometry {

platform::Rect contentRect(const platform::Rect& frame)
{
    const double width = std::min(frame.width * widthFraction, maxWidth);
    const double midX = frame.x + frame.width * 0.5;
    const double midY = frame.y + frame.height * 0.5;
    return {midX - width * 0.5, midY - height * 0.5 + raise, width, height};
}

QRect QtScreen::native() const
{
    const double r = ratio > 0 ? ratio : 1.0;
    return QRect(geometry.topLeft(), QSize(int(std::lround(geometry.width() * r)), int(std::lround(geometry.height() * r))));
}

namespace {

// A frame in device pixels relative to the primary's top-left, y downward.
QRectF toDevice(const platform::Rect& rect, double primaryTop, double ratio)
{
    return QRectF(rect.x * ratio, (primaryTop - (rect.y + rect.height)) * ratio, rect.width * ratio,
                  rect.height * ratio);
}

// Round the edges, not the sizes, so that neighbouring rectangles stay flush.
QRect roundEdges(const QRectF& r)
{
    const int left = int(std::lround(r.left()));
    const int right = int(std::lround(r.left() + r.width()));
    const int top = int(std::lround(r.top()));
    const int bottom = int(std::lround(r.top() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}

// Qt's logical sizes are rounded: a size computed back from one may be a
// pixel or so off at fractional ratios.
bool sameScreen(const QRect& a, const QRect& b)
{
    const int slack = 2;
    return a.topLeft() == b.topLeft() && std::abs(a.width() - b.width()) <= slack
        && std::abs(a.height() - b.height()) <= slack;
}

} // namespace

std::optional<QPoint> primaryOrigin(const std::vector<platform::Rect>& screens, double ratio,
                                    const QList<QtScreen>& qtScreens)
{
    if (screens.empty())
        return std::nullopt;
    const double primaryTop = screens.front().y + screens.front().height;
    const QRect primary = roundEdges(toDevice(screens.front(), primaryTop, ratio));
    for (const QtScreen& candidate : qtScreens) {
        const QRect native = candidate.native();
        if (!sameScreen(QRect(primary.topLeft(), native.size()), primary))
            continue;
        const QPoint offset = native.topLeft() - primary.topLeft();
        const bool fitsAll = std::all_of(screens.begin(), screens.end(), [&](const platform::Rect& frame) {
            const QRect device = roundEdges(toDevice(frame, primaryTop, ratio)).translated(offset);
            return std::any_of(qtScreens.begin(), qtScreens.end(),
                               [&](const QtScreen& s) { return sameScreen(s.native(), device); });
        });
        if (fitsAll)
            return offset;
    }
    return std::nullopt;
}

QRect toGlobal(const platform::Rect& rect, const std::vector<platform::Rect>& screens,
               const platform::Rect& fallbackScreen, double ratio, QPoint primaryOrigin,
               const QList<QtScreen>& qtScreens)
{
    const double r = ratio > 0 ? ratio : 1.0;
    const platform::Rect& primary = screens.empty() ? fallbackScreen : screens.front();
    const QRectF device = toDevice(rect, primary.y + primary.height, r).translated(primaryOrigin);
    // Qt keeps each screen's top-left in device pixels and scales from there.
    QPointF screenOrigin;
    double screenRatio = r;
    const QPointF centre = device.center();
    for (const QtScreen& s : qtScreens) {
        const QRect native = s.native();
        if (centre.x() >= native.left() && centre.x() < native.left() + native.width() && centre.y() >= native.top()
            && centre.y() < native.top() + native.height()) {
            screenOrigin = native.topLeft();
            screenRatio = s.ratio > 0 ? s.ratio : 1.0;
            break;
        }
    }
    const QPointF topLeft = screenOrigin + (device.topLeft() - screenOrigin) / screenRatio;
    return roundEdges(QRectF(topLeft, device.size() / screenRatio));
}

} // namespace panelgeometry
