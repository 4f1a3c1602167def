// Owning handles for the keyboard backend's XCB connection and replies.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platformx11::kbd {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// XCB hands replies and events out with malloc; null when none came.
template <typename T>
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

inline xcb_window_t rootOf(xcb_connection_t* c, int screen)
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

} // namespace platformx11::kbd
