// Why the switcher's keys are not Quorvex's and which would work instead:
// what the launch alert and the settings window both show.
#pragma once

#include "Sources/KeyboardMonitor/ModifierKey.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class KeyboardMonitor;

namespace keysituation {

enum class Cause {
    combinationTaken, // another program binds the modifier with Tab
    modifierTaken,    // another program holds the modifier key itself
    noXInput2,
    waylandSession,
    noDisplay,
    compositorSilent, // the compositor's IPC, where the trigger is bound, does not answer
    compositorUnreachable, // that IPC's socket refuses the connection or is not there
    unknown,
};

struct Situation {
    Cause cause = Cause::unknown;
    // The modifier that was tried.
    ModifierKey modifier = ModifierKey::command;
    // The running window manager's name; empty when unknown.
    // Another program's text: shown as plain text only.
    QString holder;
    // Modifiers that could be taken right now, in the order they are offered.
    std::vector<ModifierKey> freeModifiers;
    // Hotkey daemons of this user that were running ("sxhkd"): they may hold
    // the keys rather than the window manager.
    QStringList hotkeyDaemons{};
};

// The order in which free modifiers are offered: Super first, Ctrl last, as
// applications use Ctrl+Tab for their own tabs.
inline constexpr std::array<ModifierKey, 3> offerOrder{ModifierKey::command, ModifierKey::option,
                                                       ModifierKey::control};

// The two causes another program's keys are behind (and unknown, which may be).
bool keysRefused(Cause cause);

// The monitor's failure as a situation; for refused keys, the other
// modifiers are tried (and let go) to find the free ones. Call it only while
// the monitor is not running.
Situation of(KeyboardMonitor& monitor);

} // namespace keysituation
