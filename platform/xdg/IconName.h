// The one rule for icon names that come from other programs (a window's
// class, a desktop entry's Icon=): a theme name, never a path.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::xdg {

// Longer than any real icon name; a file name cannot be longer either.
inline constexpr std::size_t kMaxIconNameBytes = 255;

// True for a name an icon theme may be asked for: not empty, not absurdly
// long, no '/', no "..", no control characters. Anything else could make a
// theme lookup open a file the other program chose (a FIFO, a device).
bool isIconName(std::string_view name);

} // namespace platform::xdg
