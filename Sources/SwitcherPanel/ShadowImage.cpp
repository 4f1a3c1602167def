// Three box blurs approximate the Gaussian a drop shadow uses.
#include "Sources/SwitcherPanel/ShadowImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace shadowimage {

namespace {

// One pass of a box blur of the alpha channel along rows (or columns).
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool alongRows)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    // The pass writes its results back in place, so the window must read from this copy; otherwise
    // values already blurred would enter later sums.
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& { return alongRows ? alpha[l * width + i] : alpha[i * width + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        float sum = 0;
        // The sum for the window centred on the first pixel. Places beyond the line count as
        // transparent.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0.f;
        for (int i = 0; i < length; ++i) {
            // The sum is kept running, so the cost per pixel does not grow with the radius. With
            // radius 2 at i = 5 the window covers 3 to 7; after writing, line[3] leaves and
            // line[8] enters, ready for i = 6.
            at(i) = sum / float(2 * radius + 1);
            const int out = i - radius;
            const int in = i + radius + 1;
            sum += (in < length ? line[in] : 0.f) - (out >= 0 ? line[out] : 0.f);
        }
    }
}

} // namespace

QImage roundedShadow(double radius, double blur)
{
    // Bounds the image: at both limits the border is 1024 and the side 2049 pixels.
    radius = std::clamp(radius, 0.0, 256.0);
    blur = std::clamp(blur, 0.0, 256.0);
    // How far the blur reaches: three box passes of radius b/2 reach 1.5 b.
    const int reach = static_cast<int>(std::ceil(1.5 * blur));
    // Radius 8 and blur 20 give reach 30, border 68 and side 137: two borders and the single
    // middle pixel that stretches.
    const int border = static_cast<int>(std::ceil(radius + 3 * blur));
    const int side = 2 * border + 1;

    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // Inset by the reach on every side, so the blur has room to fade out.
        painter.drawRoundedRect(QRectF(reach, reach, side - 2 * reach, side - 2 * reach), radius, radius);
    }

    std::vector<float> alpha(std::size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < side; ++x)
            alpha[y * side + x] = float(qAlpha(row[x]));
    }
    // Sigma b / 2 from three box passes of width w: sigma^2 = (w^2 - 1) / 4.
    const double sigma = blur / 2;
    // Solves that formula for w = 2 * radius + 1. Blur 20 gives sigma 10, w about 20.02 and a
    // radius of 9.51, rounded to 10. The cap of reach / 3 keeps three passes within the margin, so
    // the shadow is not cut off at the image's edge. Blur 1 gives 0, and the loop is skipped.
    const int boxRadius = std::min(reach / 3,
        static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3 && boxRadius > 0; ++pass) {
        boxBlur(alpha, side, side, boxRadius, true);
        boxBlur(alpha, side, side, boxRadius, false);
    }

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Black has no colour to premultiply, so alpha alone makes a valid pixel.
        for (int x = 0; x < side; ++x)
            row[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(alpha[y * side + x])), 0, 255));
    }
    return out;
}

} // namespace shadowimage
