// The keyboard's view of key access (the connection's one rule), and the window manager's name.
#include "platform/x11/keyboard/KeyboardAccess.h"

#include "platform/x11/connection/KeyAccess.h"
#include "platform/x11/connection/Xcb.h"

#include <string_view>

namespace platform::x11::kbd {

namespace {

// Finds the window manager's name through window properties and reduces it to printable text; the
// key access question is passed on to the connection's own check. windowManagerName follows the
// check property from the root to a window, confirms that this window points to itself, and only
// then reads its title. A failure on the way gives an empty string.
xcb_atom_t atom(xcb_connection_t* c, std::string_view name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Property readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length counts 32-bit units, so at most 256 bytes are fetched.
    return Property(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply,
                                                         xcb_get_property(c, 0, window, name, type, 0, 64)));
}

} // namespace

platform::TapFailure::Cause keyboardAccess(xcb_connection_t* c)
{
    return keyAccess(c);
}

std::string windowManagerName(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    std::uint32_t wm = 0;
    if (check == XCB_ATOM_NONE || !readProperty(c, root, check, XCB_ATOM_WINDOW).first(wm, XCB_ATOM_WINDOW))
        return {};
    // The check window names itself; a stale one left by a window manager
    // that has gone does not.
    std::uint32_t self = 0;
    if (!readProperty(c, wm, check, XCB_ATOM_WINDOW).first(self, XCB_ATOM_WINDOW) || self != wm)
        return {};
    const Property title = readProperty(c, wm, name, utf8);
    // bytes() is a view into the reply that title owns, so title must outlive the call.
    return singleLine(title.bytes(), 64);
}

std::string singleLine(std::string_view text, std::size_t limit)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC3 starts two bytes. Zero marks a byte that cannot
        // start a character, such as a stray continuation byte.
        const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        bool whole = true;
        for (std::size_t k = 1; k < length; ++k)
            whole = whole && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        const bool control = length == 1 && (byte < 0x20 || byte == 0x7F);
        if (whole && !control) {
            // Stops instead of skipping, so the result has no gap: with 63 of 64 bytes used, a
            // two-byte character ends the text.
            if (out.size() + length > limit)
                break;
            out.append(text.substr(i, length));
        }
        // After a broken sequence only the lead byte is dropped: E2 41 42 still yields "AB".
        i += whole ? length : 1;
    }
    return out;
}

} // namespace platform::x11::kbd
