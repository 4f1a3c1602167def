// The monitors as RandR reports them, and the conversions from root
// coordinates (device pixels) to the window-list and screen coordinate
// spaces (points).
#pragma once

#include "platform/Geometry.h"
#include "platform/x11/connection/RootRect.h"

#include <xcb/randr.h>

#include <optional>
#include <vector>

namespace platform::x11 {

class X11Connection;

class MonitorLayout {
public:
    // Asks and answers in two steps so the question can share a batch.
    struct Pending {
        xcb_randr_get_monitors_cookie_t cookie{};
        bool sent = false;
    };
    static Pending request(X11Connection& conn);
    // `pointRatio` device pixels make one point (see PointRatio.h).
    static MonitorLayout collect(X11Connection& conn, Pending pending, double pointRatio);
    static MonitorLayout collect(X11Connection& conn, Pending pending);

    // Primary first; without a primary, the monitor at the root's origin
    // stands in for it (else the first listed).
    const std::vector<RootRect>& monitors() const { return monitors_; }

    double pointRatio() const { return ratio_; }

    // Window-list coordinates: top-left of the primary monitor, y downward, in points.
    platform::Rect toWindowList(const RootRect& r) const;
    // Screen coordinates: bottom-left of the primary monitor, y upward, in points.
    platform::Rect toScreen(const RootRect& r) const;

    // The monitor sharing the most area with `r`, or none.
    std::optional<RootRect> monitorFor(const RootRect& r) const;
    std::optional<RootRect> monitorAt(int x, int y) const;

private:
    std::vector<RootRect> monitors_;
    double ratio_ = 1.0;
};

} // namespace platform::x11
