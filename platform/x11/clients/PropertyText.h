// Text out of other programs' window properties: decoded without trusting
// the bytes, invalid sequences replaced, absurd lengths cut.
#pragma once

#include "platform/x11/connection/Atoms.h"
#include "platform/x11/connection/Xcb.h"
#include "platform/xdg/ForeignText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::x11 {

// Longest title or class name we keep, in characters.
inline constexpr std::size_t kMaxTextChars = xdg::kMaxTextChars;

// UTF-8 bytes to valid UTF-8: each invalid sequence becomes U+FFFD.
std::string textFromUtf8(std::string_view bytes);
// Latin-1 bytes (every byte is a character) to UTF-8.
std::string textFromLatin1(std::string_view bytes);
// COMPOUND_TEXT to UTF-8, each segment by the character set it names.
std::string textFromCompoundText(std::string_view bytes);
// The class part of WM_CLASS ("instance\0class\0"); empty when absent.
std::string classFromWmClass(std::string_view bytes);
// The instance part of WM_CLASS; empty when absent.
std::string instanceFromWmClass(std::string_view bytes);

// A window's title: _NET_WM_NAME when it is UTF-8 and not empty, else WM_NAME.
std::string titleFromProperties(const Property& netWmName, const Property& wmName, const Atoms& atoms);

} // namespace platform::x11
