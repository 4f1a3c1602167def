// COMPOUND_TEXT (the X Consortium's ISO 2022 based encoding, what xterm and
// other older X programs set WM_NAME to outside Latin-1) decoded to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// Opens the character-set converters the decoding uses (glibc loads their
// modules from disk). Called once at start, so that decoding a title later,
// inside a session, touches no file; decoding without it opens them itself.
void prepareCompoundText();

// Every segment decoded by the character set its escape sequences name:
// ASCII, the ISO 8859 right halves, JIS X 0201, the 94×94 sets of Japanese,
// Chinese and Korean, UTF-8 segments and the common extended segments.
// A character of a set not known becomes U+FFFD; nothing is passed on raw.
// Not capped: the caller cuts the result.
std::string decodeCompoundText(std::string_view bytes);

} // namespace platform::x11
