// Picks one picture out of a _NET_WM_ICON property, trusting none of its sizes.
#pragma once

#include <QImage>

#include <cstdint>
#include <span>

namespace platform::x11 {

// Largest side of an icon we accept; bigger claims are read as corrupt.
inline constexpr std::uint32_t kMaxIconSide = 1024;

// The property holds width, height, then width*height ARGB pixels, repeated.
// Picks the largest icon no wider or taller than `size` (else the smallest
// larger one, scaled down to fit). Stops at the first entry whose claimed size
// does not fit in the data that is left. Null when no entry is whole.
QImage iconFromNetWmIcon(std::span<const std::uint32_t> data, int size);

} // namespace platform::x11
