// A soft shadow of a rounded rectangle, as a nine-patch image.
#pragma once

#include <QImage>

namespace shadowimage {

// A black rounded rectangle of corner radius `radius`, blurred by `blur`
// (the shadow's blur radius, a Gaussian of sigma blur / 2).
// Layout, for a BorderImage: the rectangle's edges lie 1.5 × blur inside
// the image's edges, and with borders of radius + 3 × blur on every side the
// middle row and column are uniform, so the image stretches to any size.
// Opacity is left to the item that shows it.
QImage roundedShadow(double radius, double blur);

} // namespace shadowimage
