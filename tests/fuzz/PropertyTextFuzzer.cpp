// Window titles and classes as any client may write them: every decoder of
// property text, and the choice between _NET_WM_NAME and WM_NAME, on bytes,
// types and formats the fuzzer makes up.
#include "tests/fuzz/FuzzInput.h"
#include "platform/x11/clients/PropertyText.h"

#include <QString>

#include <cstring>

namespace {

// Valid UTF-8 of at most the longest text we keep.
void checkText(const std::string& text)
{
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    FUZZ_CHECK(decoded.toUtf8() == QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    FUZZ_CHECK(static_cast<std::size_t>(decoded.size()) <= platform::x11::kMaxTextChars);
    FUZZ_CHECK(!decoded.isEmpty() ? !decoded.back().isHighSurrogate() : true);
}

// A GetProperty reply laid out as the server sends it, for any format.
platform::x11::Property reply(std::uint32_t type, std::uint8_t format, std::string_view value)
{
    const std::size_t unit = format == 8 || format == 16 || format == 32 ? format / 8 : 1;
    const std::size_t items = value.size() / unit;
    auto* r = static_cast<xcb_get_property_reply_t*>(std::calloc(1, sizeof(xcb_get_property_reply_t) + value.size() + 4));
    r->response_type = 1;
    r->format = format;
    r->type = type;
    r->value_len = static_cast<std::uint32_t>(items);
    r->length = static_cast<std::uint32_t>((value.size() + 3) / 4);
    if (!value.empty())
        std::memcpy(r + 1, value.data(), value.size());
    return platform::x11::Property(platform::x11::Reply<xcb_get_property_reply_t>(r));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    platform::x11::Atoms atoms;
    atoms.utf8String = 301;
    atoms.compoundText = 302;
    switch (mode % 5) {
    case 0:
        checkText(platform::x11::textFromUtf8(in.rest()));
        break;
    case 1:
        checkText(platform::x11::textFromLatin1(in.rest()));
        break;
    case 2:
        checkText(platform::x11::textFromCompoundText(in.rest()));
        break;
    case 3:
        checkText(platform::x11::classFromWmClass(in.rest()));
        break;
    default: {
        const std::uint32_t types[] = {XCB_ATOM_NONE, XCB_ATOM_STRING, 301, 302, XCB_ATOM_CARDINAL};
        const std::uint8_t formats[] = {0, 8, 16, 32, 7};
        const std::uint32_t netType = types[in.below(5)];
        const std::uint8_t netFormat = formats[in.below(5)];
        const std::uint32_t nameType = types[in.below(5)];
        const std::uint8_t nameFormat = formats[in.below(5)];
        const std::string net = in.text(4096);
        const std::string_view name = in.rest();
        checkText(platform::x11::titleFromProperties(reply(netType, netFormat, net), reply(nameType, nameFormat, name), atoms));
        break;
    }
    }
    return 0;
}
