// A rectangle in root-window coordinates (device pixels, y downward).
#pragma once

#include <algorithm>

namespace platform::x11 {

struct RootRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    // The shared area, 0 when they do not meet.
    long long overlap(const RootRect& o) const
    {
        const long long w = std::min(x + width, o.x + o.width) - std::max(x, o.x);
        const long long h = std::min(y + height, o.y + o.height) - std::max(y, o.y);
        return (w > 0 && h > 0) ? w * h : 0;
    }
};

} // namespace platform::x11
