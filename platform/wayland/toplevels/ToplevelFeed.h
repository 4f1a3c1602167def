// The window list as the compositor sends it, fed into Toplevels; and the
// handles Quorvex acts on (activate, unminimize).
#pragma once

#include "platform/wayland/toplevels/Outputs.h"
#include "platform/wayland/toplevels/Toplevels.h"

#include <cstdint>

struct wl_seat;
struct zwlr_foreign_toplevel_manager_v1;

namespace platform::wayland {

class ToplevelFeed {
public:
    ToplevelFeed(zwlr_foreign_toplevel_manager_v1* manager, Toplevels& toplevels, const Outputs& outputs);
    ~ToplevelFeed();
    ToplevelFeed(const ToplevelFeed&) = delete;
    ToplevelFeed& operator=(const ToplevelFeed&) = delete;

    // False when the toplevel is gone. Nothing is sent until the connection flushes.
    bool activate(std::uint32_t id, wl_seat* seat);

private:
    struct Callbacks;
    zwlr_foreign_toplevel_manager_v1* manager_;
    Toplevels& toplevels_;
    const Outputs& outputs_;
};

} // namespace platform::wayland
