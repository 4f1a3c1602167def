// The backend's one XCB helper: owners for replies, errors and connections,
// and checked readers of window properties.
#pragma once

#include "platform/x11/connection/RootRect.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// XCB hands replies, errors and events out with malloc; null when none came.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// A connection to $DISPLAY, or null when none can be made.
inline Connection connectToDisplay(int* screen = nullptr)
{
    Connection c(xcb_connect(nullptr, screen));
    if (xcb_connection_has_error(c.get()))
        return nullptr;
    return c;
}

// The root window of screen number `screen`.
inline xcb_window_t screenRoot(xcb_connection_t* c, int screen)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return it.data ? it.data->root : xcb_window_t{0};
}

// A round trip: every request sent before it has been carried out.
inline void sync(xcb_connection_t* c)
{
    Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A window's outer rectangle, border included, in its parent's coordinates:
// for a frame (a child of the root), where it lies on the root. Takes a
// geometry reply or a configure event alike.
template <class Geometry>
RootRect outerRect(const Geometry& g)
{
    return RootRect{g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width};
}

// Collects a reply and drops its error, if any: a failed request reads as no reply.
template <class T, class Cookie, class Fn>
Reply<T> takeReply(xcb_connection_t* c, Fn fn, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(fn(c, cookie, &error));
    std::free(error);
    return reply;
}

// Interns every name in one round trip: each request is sent before any
// reply is read. A name the server refused reads as XCB_ATOM_NONE, which
// matches no property.
inline std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c, std::span<const std::string_view> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (std::string_view name : names)
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (auto cookie : cookies) {
        auto reply = takeReply<xcb_intern_atom_reply_t>(c, xcb_intern_atom_reply, cookie);
        atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

// A property as another program left it: its type and format are checked
// before any of its bytes are read.
class Property {
public:
    Property() = default;
    explicit Property(Reply<xcb_get_property_reply_t> reply) : reply_(std::move(reply)) {}

    bool exists() const { return reply_ && reply_->type != XCB_ATOM_NONE; }
    xcb_atom_t type() const { return reply_ ? reply_->type : xcb_atom_t{XCB_ATOM_NONE}; }
    // Whether more data was left on the server beyond what was asked for.
    bool truncated() const { return reply_ && reply_->bytes_after > 0; }

    // The bytes of an 8-bit property; empty for any other format.
    std::string_view bytes() const
    {
        if (!reply_ || reply_->format != 8)
            return {};
        const int n = xcb_get_property_value_length(reply_.get());
        if (n <= 0)
            return {};
        return {static_cast<const char*>(xcb_get_property_value(reply_.get())), static_cast<std::size_t>(n)};
    }

    // The items of a 32-bit property; empty for any other format.
    std::span<const std::uint32_t> longs() const
    {
        if (!reply_ || reply_->format != 32)
            return {};
        const int n = xcb_get_property_value_length(reply_.get());
        if (n <= 0)
            return {};
        return {static_cast<const std::uint32_t*>(xcb_get_property_value(reply_.get())),
                static_cast<std::size_t>(n) / 4};
    }

    // The first item of a 32-bit property of the given type (any type when 0).
    bool first(std::uint32_t& out, xcb_atom_t wantedType = XCB_ATOM_NONE) const
    {
        auto items = longs();
        if (items.empty() || (wantedType != XCB_ATOM_NONE && type() != wantedType))
            return false;
        out = items.front();
        return true;
    }

private:
    Reply<xcb_get_property_reply_t> reply_;
};

} // namespace platform::x11
