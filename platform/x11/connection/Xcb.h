// The backend's one XCB helper: owners for replies, errors and connections,
// and checked readers of window properties.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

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

// Collects a reply and drops its error, if any: a failed request reads as no reply.
template <class T, class Cookie, class Fn>
Reply<T> takeReply(xcb_connection_t* c, Fn fn, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(fn(c, cookie, &error));
    std::free(error);
    return reply;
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
