// Owning handles for XCB replies and errors, and checked readers of window properties.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

namespace x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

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

} // namespace x11
