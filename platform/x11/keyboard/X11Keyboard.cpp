// Whether global keys can be seen here, and the X11 tap's factory.
#include "platform/x11/keyboard/X11Keyboard.h"

#include "platform/x11/keyboard/X11EventTap.h"
#include "platform/x11/connection/Xcb.h"

#include <xcb/xinput.h>

#include <string_view>

namespace platform::x11 {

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

} // namespace

bool X11Keyboard::isProcessTrusted(bool /*prompt*/)
{
    Connection c = connectToDisplay();
    if (!c)
        return false;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c.get(), &xcb_input_id);
    if (!xinput || !xinput->present)
        return false;
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c.get(), xcb_input_xi_query_version(c.get(), 2, 0), nullptr));
    if (!version || version->major_version < 2)
        return false;
    // A Wayland session is judged by the X server we actually talk to, not by
    // the environment: under Xwayland only other X clients' keys are visible,
    // while an X server started from a Wayland desktop (Xvfb, Xephyr, a
    // nested session) inherits WAYLAND_DISPLAY and XDG_SESSION_TYPE and
    // still sees every key of its own clients.
    return !isXwayland(c.get());
}

std::unique_ptr<platform::EventTap> X11Keyboard::createEventTap(const platform::TriggerKeys& keys,
                                                               platform::TapCallback callback)
{
    return X11EventTap::create(keys, std::move(callback));
}

} // namespace platform::x11
