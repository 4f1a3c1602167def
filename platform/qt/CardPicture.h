// The pixel size of a window picture (the window fitted within a card's
// picture area, never enlarged), and the card of a window without one.
#pragma once

#include <algorithm>
#include <cmath>

class QImage;

namespace platform::qt {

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

// A card-sized picture for a window that has no pixels to show (never seen
// whole, or its capture failed): the application's icon, centred on a dark
// card, so that a card never shows a grey box. `icon` may be null.
QImage iconCard(PixelSize card, const QImage* icon);

} // namespace platform::qt
