// Whether the desktop session starts what ~/.config/autostart holds, and
// what to do instead where it does not.
#pragma once

#include <QString>

#include <functional>

namespace loginstart {

struct Environment {
    QString currentDesktop; // $XDG_CURRENT_DESKTOP
    QString swaySocket;     // $SWAYSOCK
};

// This process's own.
Environment fromProcess();

struct Answer {
    // The session runs XDG autostart entries: the switch writes one.
    bool autostartRuns = true;
    // Where it does not: what to add where, in a few lines; empty otherwise.
    QString advice;
};

// GNOME, KDE, Xfce, LXQt and the other desktop sessions start the entries
// themselves, and so does a session that starts systemd's
// xdg-desktop-autostart.target; sway starts none of them, so there the
// answer is sway's own `exec` line for `program`. `autostartTargetActive`
// is asked only under sway.
Answer of(const Environment& environment, const std::function<bool()>& autostartTargetActive,
          const QString& program);

// Whether the user's systemd manager has xdg-desktop-autostart.target
// active; false without one, or when it does not answer within a second.
bool autostartTargetActive();

// `exec <program>` for sway's configuration, quoted for the shell sway hands
// it to when it must be.
QString swayExecLine(const QString& program);

} // namespace loginstart
