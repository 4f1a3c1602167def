// The pixel size of a window picture: the window fitted within a card, never enlarged.
#pragma once

#include <algorithm>
#include <cmath>

namespace x11 {

inline constexpr int kCardWidth = 400;
inline constexpr int kCardHeight = 240;

struct PixelSize {
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

inline PixelSize cardSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const double s = std::min({1.0, double(kCardWidth) / width, double(kCardHeight) / height});
    return {std::max(1, int(std::lround(width * s))), std::max(1, int(std::lround(height * s)))};
}

} // namespace x11
