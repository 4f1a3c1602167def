// XInput 2 and Xwayland checks, and the window manager's name.
#include "platform/x11/keyboard/KeyboardAccess.h"

#include "platform/x11/connection/Xcb.h"

#include <xcb/xinput.h>

#include <string_view>

namespace platform::x11::kbd {

namespace {

// Xwayland names itself by an extension (recent servers) and, in every
// version, by the names of the input devices it makes.
bool isXwayland(xcb_connection_t* c)
{
    constexpr std::string_view name = "XWAYLAND";
    auto extensionCookie = xcb_query_extension(c, static_cast<std::uint16_t>(name.size()), name.data());
    auto devicesCookie = xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL);
    Reply<xcb_query_extension_reply_t> extension(xcb_query_extension_reply(c, extensionCookie, nullptr));
    Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(c, devicesCookie, nullptr));
    if (extension && extension->present)
        return true;
    if (!devices)
        return false;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        const std::string_view device(xcb_input_xi_device_info_name(it.data),
                                      static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
        if (device.starts_with("xwayland-"))
            return true;
    }
    return false;
}

xcb_atom_t atom(xcb_connection_t* c, std::string_view name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Property readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return Property(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply,
                                                         xcb_get_property(c, 0, window, name, type, 0, 64)));
}

} // namespace

platform::TapFailure::Cause keyboardAccess(xcb_connection_t* c)
{
    using Cause = platform::TapFailure::Cause;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xinput || !xinput->present)
        return Cause::noXInput2;
    // 2.1 or later: raw events keep coming while another client holds a
    // grab; a 2.0 client would miss every key of, say, an open menu.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return Cause::noXInput2;
    // A Wayland session is judged by the X server we actually talk to, not by
    // the environment: under Xwayland only other X clients' keys are visible,
    // while an X server started from a Wayland desktop (Xvfb, Xephyr, a
    // nested session) inherits WAYLAND_DISPLAY and XDG_SESSION_TYPE and
    // still sees every key of its own clients.
    if (isXwayland(c))
        return Cause::waylandSession;
    return Cause::none;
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
    return singleLine(title.bytes(), 64);
}

std::string singleLine(std::string_view text, std::size_t limit)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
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
            if (out.size() + length > limit)
                break;
            out.append(text.substr(i, length));
        }
        i += whole ? length : 1;
    }
    return out;
}

} // namespace platform::x11::kbd
