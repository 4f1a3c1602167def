// Decoding of window-property text.
#include "platform/x11/clients/PropertyText.h"

#include <QString>

namespace platform::x11 {

namespace {

std::string_view withoutTrailingNuls(std::string_view bytes)
{
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    return bytes;
}

std::string capped(QString text)
{
    if (static_cast<std::size_t>(text.size()) > kMaxTextChars) {
        qsizetype cut = static_cast<qsizetype>(kMaxTextChars);
        // Never split a surrogate pair in two.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text.toStdString();
}

} // namespace

std::string textFromUtf8(std::string_view bytes)
{
    bytes = withoutTrailingNuls(bytes);
    // Qt's decoder turns every malformed or overlong sequence into U+FFFD.
    return capped(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string textFromLatin1(std::string_view bytes)
{
    bytes = withoutTrailingNuls(bytes);
    return capped(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string textFromCompoundText(std::string_view bytes)
{
    bytes = withoutTrailingNuls(bytes);
    // Compound text is Latin-1 by default and switches character sets with
    // escape sequences. Clients such as xterm put non-Latin-1 titles in UTF-8
    // segments (ESC % G ... ESC % @); other sets we cannot decode, so their
    // bytes are still read as Latin-1, which may garble but never fails.
    QString text;
    bool utf8 = false;
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        const auto segment = bytes.substr(start, end - start);
        const auto size = static_cast<qsizetype>(segment.size());
        text += utf8 ? QString::fromUtf8(segment.data(), size) : QString::fromLatin1(segment.data(), size);
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '\x1b') {
            ++i;
            continue;
        }
        flush(i);
        // ESC, intermediate bytes 0x20-0x2F, one final byte 0x30-0x7E.
        std::size_t j = i + 1;
        while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F)
            ++j;
        const std::string_view intermediates = bytes.substr(i + 1, j - (i + 1));
        const char final = j < bytes.size() ? bytes[j] : '\0';
        if (intermediates == "%" && final == 'G')
            utf8 = true;
        else if (intermediates == "%" && final == '@')
            utf8 = false;
        else if (!intermediates.empty() && (intermediates[0] == '(' || intermediates[0] == '-'))
            utf8 = false;
        i = j < bytes.size() ? j + 1 : j;
        start = i;
    }
    flush(bytes.size());
    return capped(std::move(text));
}

std::string classFromWmClass(std::string_view bytes)
{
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
    return textFromLatin1(bytes.substr(0, bytes.find('\0')));
}

std::string titleFromProperties(const Property& netWmName, const Property& wmName, const Atoms& atoms)
{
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
