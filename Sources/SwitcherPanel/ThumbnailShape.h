// The rounded corners of a card's picture area, applied to the picture itself.
#pragma once

#include <QImage>

namespace thumbnailshape {

// Whether the picture, fitted into the area with its aspect ratio kept and
// centred, reaches outside the area's rounded corners.
bool reachesCorners(const QSize& picture, double areaWidth, double areaHeight, double radius);

// The picture with everything outside the area's rounded corners made
// transparent, at the picture's own resolution; a null image when nothing
// would be cut, so the caller can keep showing the original.
QImage clipToArea(const QImage& picture, double areaWidth, double areaHeight, double radius);

} // namespace thumbnailshape
