// Decoding of window-property text.
#include "platform/x11/clients/PropertyText.h"

#include "platform/x11/clients/CompoundText.h"

#include <QString>

namespace platform::x11 {

namespace {

// Turns raw property bytes into UTF-8 strings. The three decoders drop trailing NULs, go through
// QString and end in xdg::cappedText, which is where the length limit applies. The WM_CLASS
// functions cut out their field first and hand it to the Latin-1 decoder, while
// titleFromProperties picks a decoder by the type each property declares.
std::string_view withoutTrailingNuls(std::string_view bytes)
{
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    return bytes;
}

} // namespace

std::string textFromUtf8(std::string_view bytes)
{
    bytes = withoutTrailingNuls(bytes);
    // Qt's decoder turns every malformed or overlong sequence into U+FFFD.
    return xdg::cappedText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string textFromLatin1(std::string_view bytes)
{
    bytes = withoutTrailingNuls(bytes);
    return xdg::cappedText(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string textFromCompoundText(std::string_view bytes)
{
    bytes = withoutTrailingNuls(bytes);
    // The decoder's UTF-8 segments are checked here with the rest.
    const std::string decoded = decodeCompoundText(bytes);
    return xdg::cappedText(QString::fromUtf8(decoded.data(), static_cast<qsizetype>(decoded.size())));
}

std::string classFromWmClass(std::string_view bytes)
{
    // For "xterm\0XTerm\0" the first NUL is at 5, the rest is "XTerm\0", and cutting at its NUL
    // leaves "XTerm".
    const auto firstNul = bytes.find('\0');
    if (firstNul == std::string_view::npos)
        return {};
    std::string_view rest = bytes.substr(firstNul + 1);
    const auto end = rest.find('\0');
    if (end != std::string_view::npos)
        rest = rest.substr(0, end);
    return textFromLatin1(rest);
}

std::string instanceFromWmClass(std::string_view bytes)
{
    // Without a NUL, find gives npos and substr keeps everything, so the whole value counts as the
    // instance and the class is empty.
    return textFromLatin1(bytes.substr(0, bytes.find('\0')));
}

std::string titleFromProperties(const Property& netWmName, const Property& wmName, const Atoms& atoms)
{
    // An empty or differently typed _NET_WM_NAME falls through to WM_NAME.
    if (netWmName.type() == atoms.utf8String && !netWmName.bytes().empty())
        return textFromUtf8(netWmName.bytes());
    if (wmName.type() == atoms.utf8String)
        return textFromUtf8(wmName.bytes());
    if (wmName.type() == atoms.compoundText)
        return textFromCompoundText(wmName.bytes());
    // STRING is Latin-1 by definition.
    return textFromLatin1(wmName.bytes());
}

} // namespace platform::x11
