// RandR monitors and coordinate conversions.
#include "platform/x11/screens/MonitorLayout.h"

#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"
#include "platform/x11/screens/PointRatio.h"

#include <algorithm>

namespace platform::x11 {

// Keeps the monitors as rectangles in device pixels, primary first, and converts and looks up
// rectangles against that list. The request is sent first and its reply collected later, so a
// caller can send other requests in between and wait once for all of them. Both conversions
// measure from the front entry and divide by the stored ratio. When the connection or the reply
// fails the list stays empty: conversions then measure from a zero rectangle and lookups find
// nothing.
MonitorLayout::Pending MonitorLayout::request(X11Connection& conn)
{
    Pending p;
    if (conn.ok() && conn.extensions().randrMonitors) {
        // The last argument asks for active monitors only.
        p.cookie = xcb_randr_get_monitors(conn.get(), conn.root(), 1);
        p.sent = true;
    }
    return p;
}

MonitorLayout MonitorLayout::collect(X11Connection& conn, Pending pending)
{
    return collect(conn, pending, ::platform::x11::pointRatio());
}

MonitorLayout MonitorLayout::collect(X11Connection& conn, Pending pending, double ratio)
{
    MonitorLayout layout;
    // The conversions divide by this, so zero, a negative number or NaN becomes 1.
    layout.ratio_ = ratio > 0 ? ratio : 1.0;
    if (!conn.ok())
        return layout;
    std::vector<RootRect> primary;
    std::vector<RootRect> others;
    if (pending.sent) {
        if (auto reply = takeReply<xcb_randr_get_monitors_reply_t>(conn.get(), xcb_randr_get_monitors_reply,
                                                                     pending.cookie)) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const auto& m = *it.data;
                if (m.width == 0 || m.height == 0)
                    continue;
                // Only the first monitor flagged primary goes in front; a second one joins the
                // others.
                RootRect r{m.x, m.y, m.width, m.height};
                (m.primary && primary.empty() ? primary : others).push_back(r);
            }
        }
    } else {
        // No RandR 1.5: the whole root window is the one monitor.
        others.push_back(RootRect{0, 0, conn.screen()->width_in_pixels, conn.screen()->height_in_pixels});
    }
    if (primary.empty() && !others.empty()) {
        auto atOrigin = std::find_if(others.begin(), others.end(), [](const RootRect& r) { return r.contains(0, 0); });
        auto chosen = atOrigin != others.end() ? atOrigin : others.begin();
        // Copied before the erase, which invalidates the iterator.
        primary.push_back(*chosen);
        others.erase(chosen);
    }
    layout.monitors_ = std::move(primary);
    layout.monitors_.insert(layout.monitors_.end(), others.begin(), others.end());
    return layout;
}

platform::Rect MonitorLayout::toWindowList(const RootRect& r) const
{
    const RootRect p = monitors_.empty() ? RootRect{} : monitors_.front();
    const double k = ratio_;
    return {(r.x - p.x) / k, (r.y - p.y) / k, r.width / k, r.height / k};
}

platform::Rect MonitorLayout::toScreen(const RootRect& r) const
{
    const RootRect p = monitors_.empty() ? RootRect{} : monitors_.front();
    const double k = ratio_;
    // The bottom edge becomes y: with a primary 1080 high at the origin and ratio 2, a rectangle
    // at y 100 and 200 high gives (1080 - 100 - 200) / 2 = 390.
    return {(r.x - p.x) / k, (p.height - (r.y - p.y) - r.height) / k, r.width / k, r.height / k};
}

std::optional<RootRect> MonitorLayout::monitorFor(const RootRect& r) const
{
    std::optional<RootRect> best;
    long long bestArea = 0;
    for (const auto& m : monitors_) {
        const long long a = m.overlap(r);
        // Strictly greater, so zero overlap finds none and a tie keeps the earlier monitor, the
        // primary before others.
        if (a > bestArea) {
            bestArea = a;
            best = m;
        }
    }
    return best;
}

std::optional<RootRect> MonitorLayout::monitorAt(int x, int y) const
{
    for (const auto& m : monitors_) {
        if (m.contains(x, y))
            return m;
    }
    return std::nullopt;
}

} // namespace platform::x11
