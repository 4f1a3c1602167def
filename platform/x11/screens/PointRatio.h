// How many device pixels make one point on this desktop: the device pixel
// ratio Qt lays our windows out with (2 for Xft.dpi 192 or QT_SCALE_FACTOR=2).
#pragma once

namespace platform::x11 {

// The primary screen's ratio, 1 without a GUI application. X11 scales the
// whole desktop alike, so one ratio serves every monitor.
double pointRatio();

} // namespace platform::x11
