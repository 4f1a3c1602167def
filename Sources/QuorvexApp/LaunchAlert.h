// The alert shown at launch when the keyboard could not be taken: the real
// cause, and the modifiers that would work right now, one click each.
#pragma once

#include "Sources/QuorvexApp/KeysSituation.h"

#include <QString>

#include <memory>

class QMessageBox;

namespace launchalert {

using Cause = keysituation::Cause;
using Situation = keysituation::Situation;
using keysituation::offerOrder;

struct Choice {
    enum class Kind { useModifier, openSettings, quit };
    Kind kind = Kind::quit;
    ModifierKey modifier = ModifierKey::command; // for useModifier
};

QString messageText(const Situation& situation);
QString informativeText(const Situation& situation);
// The alert, not yet shown: warning style; one "Use Ctrl+Tab" button per free
// modifier (the first is the default), then "Open Settings" and "Quit"
// (also Escape).
std::unique_ptr<QMessageBox> make(const Situation& situation);
// What the clicked button of an alert from make() stands for.
Choice choiceOf(const QMessageBox& box);
// Runs it modally.
Choice run(const Situation& situation);

} // namespace launchalert
