// Rounded clipping done once per picture: the software scene graph can only clip to rectangles.
#include "Sources/SwitcherPanel/ThumbnailShape.h"

#include <QPainter>

#include <algorithm>

namespace thumbnailshape {

namespace {

struct Fit {
    double scale;
    double offsetX;
    double offsetY;
};

Fit fitInto(const QSize& picture, double areaWidth, double areaHeight)
{
    const double scale = std::min(areaWidth / picture.width(), areaHeight / picture.height());
    return {scale, (areaWidth - picture.width() * scale) / 2, (areaHeight - picture.height() * scale) / 2};
}

} // namespace

bool reachesCorners(const QSize& picture, double areaWidth, double areaHeight, double radius)
{
    if (picture.isEmpty() || radius <= 0)
        return false;
    const Fit fit = fitInto(picture, areaWidth, areaHeight);
    // By symmetry one corner tells for all four: the picture's corner point
    // lies outside the quarter circle of the area's corner.
    const double dx = radius - fit.offsetX;
    const double dy = radius - fit.offsetY;
    return dx > 0 && dy > 0 && dx * dx + dy * dy > radius * radius + 1e-9;
}

QImage clipToArea(const QImage& picture, double areaWidth, double areaHeight, double radius)
{
    if (!reachesCorners(picture.size(), areaWidth, areaHeight, radius))
        return {};
    const Fit fit = fitInto(picture.size(), areaWidth, areaHeight);
    // The area in the picture's own pixels.
    const QRectF area(-fit.offsetX / fit.scale, -fit.offsetY / fit.scale, areaWidth / fit.scale,
                      areaHeight / fit.scale);
    const double r = radius / fit.scale;

    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(picture));
    painter.drawRoundedRect(area, r, r);
    painter.end();
    return out;
}

} // namespace thumbnailshape
