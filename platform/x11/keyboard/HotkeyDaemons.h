// Which key-binding daemons of this user are running, read from /proc.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::x11::kbd {

// The X hotkey daemons a user runs beside (or instead of) a window manager's
// own bindings, by the name the kernel gives their process ("comm", cut to 15
// bytes). Only programs that grab keys on the X server are here: evdev
// readers (actkbd, triggerhappy) never refuse an X grab.
struct HotkeyDaemon {
    std::string_view comm;
    std::string_view name; // as the user knows it
};
inline constexpr HotkeyDaemon knownHotkeyDaemons[] = {
    {"sxhkd", "sxhkd"},
    {"xbindkeys", "xbindkeys"},
    {"lxqt-globalkeys", "lxqt-globalkeysd"},
};

// The known daemons among the processes under `procDir` owned by `uid`, each
// once, in the order of knownHotkeyDaemons. Reads only directory entries and
// comm files; never runs anything; an unreadable entry is skipped.
std::vector<std::string> runningHotkeyDaemons(const std::string& procDir, uid_t uid);
// The same for this process's user under /proc.
std::vector<std::string> runningHotkeyDaemons();

} // namespace platform::x11::kbd
