// XInput version and Xwayland checks against the server itself.
#include "platform/x11/connection/KeyAccess.h"

#include "platform/x11/connection/Xcb.h"

#include <xcb/xinput.h>

#include <string_view>

namespace platform::x11 {

namespace {

bool isXwaylandDevice(const xcb_input_xi_device_info_t* info)
{
    // The name in the device info is counted rather than zero-terminated, so its length must be
    // passed along; reading it as a C string would run on into the data that follows.
    const std::string_view device(xcb_input_xi_device_info_name(info),
                                  static_cast<std::size_t>(xcb_input_xi_device_info_name_length(info)));
    return device.starts_with("xwayland-");
}

} // namespace

bool isXwayland(xcb_connection_t* c)
{
    constexpr std::string_view name = "XWAYLAND";
    // Both questions are sent before either answer is awaited, so the two together cost one wait.
    auto extensionCookie = xcb_query_extension(c, static_cast<std::uint16_t>(name.size()), name.data());
    auto devicesCookie = xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL);
    auto extension = takeReply<xcb_query_extension_reply_t>(c, xcb_query_extension_reply, extensionCookie);
    // Taken even when the extension already settles the matter: a reply left uncollected would
    // stay in libxcb's memory.
    auto devices = takeReply<xcb_input_xi_query_device_reply_t>(c, xcb_input_xi_query_device_reply, devicesCookie);
    if (extension && extension->present)
        return true;
    if (!devices)
        return false;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        if (isXwaylandDevice(it.data))
            return true;
    }
    return false;
}

platform::TapFailure::Cause keyAccess(xcb_connection_t* c)
{
    using Cause = platform::TapFailure::Cause;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xinput || !xinput->present)
        return Cause::noXInput2;
    // Offering 2.2 lets the server settle on 2.2 or on something lower of its own: an answer of
    // 2.0 fails the test, 2.1 and 2.2 pass.
    auto version = takeReply<xcb_input_xi_query_version_reply_t>(c, xcb_input_xi_query_version_reply,
                                                                 xcb_input_xi_query_version(c, 2, 2));
    if (!version || !xinputSeesKeysDuringGrabs(version->major_version, version->minor_version))
        return Cause::noXInput2;
    // Asked last because isXwayland() sends an XInput 2 request, which only makes sense once that
    // version is confirmed.
    return isXwayland(c) ? Cause::waylandSession : Cause::none;
}

bool canSeeGlobalKeys(xcb_connection_t* c)
{
    // A null or broken connection is ruled out first, since keyAccess() uses it unchecked.
    return c && !xcb_connection_has_error(c) && keyAccess(c) == platform::TapFailure::Cause::none;
}

} // namespace platform::x11
