// The sentences about refused keys, shared by the launch alert and the
// settings window so that both say the same thing.
#pragma once

#include "Sources/QuorvexApp/KeysSituation.h"

#include <QString>

namespace keystext {

// "Super+Tab".
QString combination(ModifierKey key);
// Why the keys are not ours, one sentence, for the two "taken" causes:
// "Super+Tab is already used by another program, most likely the hotkey
// daemon sxhkd, or your window manager, bspwm."
QString reason(const keysituation::Situation& situation);
// What the user can do: the free modifiers, or freeing the combination.
QString whatToDo(const keysituation::Situation& situation);
// When Ctrl+Tab is offered: what taking it costs in browsers and editors.
QString ctrlTabCost(const keysituation::Situation& situation);
// "Or free Super+Tab in your window manager's keyboard settings, then press
// Start.", for when nothing more exact is known.
QString freeThenStart(const keysituation::Situation& situation);
// How to free the keys in each program that may hold them, one line each
// ("Xfwm4: ..."), from the shipped table; empty when it knows none.
QString howToFree(const keysituation::Situation& situation);

} // namespace keystext
