// Whether a switcher session holds the keyboard right now: set by the keyboard
// tap, asked by work that touches the file system so it waits for the session's end.
#pragma once

#include <atomic>

namespace platform::keyboardhold {

inline std::atomic<bool>& flag()
{
    static std::atomic<bool> held{false};
    return held;
}

inline bool active()
{
    return flag().load(std::memory_order_relaxed);
}

inline void set(bool held)
{
    flag().store(held, std::memory_order_relaxed);
}

} // namespace platform::keyboardhold
