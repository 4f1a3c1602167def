// The length rule for text from other programs (titles, class names, app ids).
#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace platform::xdg {

// Longest title or name we keep, in characters.
inline constexpr std::size_t kMaxTextChars = 1024;

// `text` as UTF-8, cut to kMaxTextChars characters, never half a surrogate pair.
std::string cappedText(QString text);

} // namespace platform::xdg
