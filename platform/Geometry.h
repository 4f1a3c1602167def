// Points, sizes and rectangles in doubles, as window lists and screens report them.
#pragma once

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;

    // Overlap with a positive area; touching edges do not count.
    bool intersects(const Rect& other) const
    {
        if (width <= 0 || height <= 0 || other.width <= 0 || other.height <= 0)
            return false;
        return x < other.x + other.width && other.x < x + width
            && y < other.y + other.height && other.y < y + height;
    }
};

} // namespace platform
