// Compositor events for Toplevels written as a script: handles are made-up
// addresses, never dereferenced.
#pragma once

#include "platform/wayland/toplevels/Toplevels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace waylandtest {

inline platform::wayland::Toplevels::Handle handle(std::uintptr_t n)
{
    return reinterpret_cast<platform::wayland::Toplevels::Handle>(n * 16);
}

// A toplevel as a compositor first describes it, then done.
inline std::uint32_t announce(platform::wayland::Toplevels& t, std::uintptr_t n, const std::string& appId,
                              const std::string& title, std::vector<std::uint32_t> states = {},
                              std::vector<std::uint32_t> outputs = {1})
{
    const std::uint32_t id = t.add(handle(n));
    t.setAppId(handle(n), appId);
    t.setTitle(handle(n), title);
    t.setStates(handle(n), states);
    for (std::uint32_t o : outputs)
        t.enterOutput(handle(n), o);
    t.done(handle(n));
    return id;
}

// The compositor moves the activated state from whichever has it to `n`.
inline void activate(platform::wayland::Toplevels& t, std::uintptr_t n, const std::vector<std::uintptr_t>& all)
{
    for (std::uintptr_t other : all) {
        if (other == n)
            continue;
        t.setStates(handle(other), {});
        t.done(handle(other));
    }
    const std::uint32_t activated = platform::wayland::toplevelstate::activated;
    t.setStates(handle(n), std::vector<std::uint32_t>{activated});
    t.done(handle(n));
}

} // namespace waylandtest
