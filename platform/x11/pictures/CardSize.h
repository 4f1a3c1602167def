// The pixel size of a window picture: the window fitted within a card's
// picture area, never enlarged.
#pragma once

#include <algorithm>
#include <cmath>

namespace platform::x11 {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A card shows its picture in 200 x 120 points. Pictures are taken at that
// size in the pixels of the sharpest screen (read once, from the GUI
// application): shown one to one, and nothing larger ever crosses the
// socket or stays in memory.
inline constexpr int kCardPointWidth = 200;
inline constexpr int kCardPointHeight = 120;
PixelSize cardBox();

inline PixelSize cardSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const PixelSize box = cardBox();
    const double s = std::min({1.0, double(box.width) / width, double(box.height) / height});
    return {std::max(1, int(std::lround(width * s))), std::max(1, int(std::lround(height * s)))};
}

} // namespace platform::x11
