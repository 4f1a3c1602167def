// The alert shown at launch when the keyboard could not be taken: the real
// cause, and the modifiers that would work right now, one click each.
#pragma once

#include "Sources/KeyboardMonitor/ModifierKey.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class QMessageBox;

namespace launchalert {

enum class Cause {
    combinationTaken, // another program binds the modifier with Tab
    modifierTaken,    // another program holds the modifier key itself
    noXInput2,
    waylandSession,
    noDisplay,
    unknown,
};

struct Situation {
    Cause cause = Cause::unknown;
    // The modifier that was tried.
    ModifierKey modifier = ModifierKey::command;
    // The likely holder (the window manager's name); empty when unknown.
    // Another program's text: shown as plain text only.
    QString holder;
    // Modifiers that could be taken right now, in the order they are offered.
    std::vector<ModifierKey> freeModifiers;
};

struct Choice {
    enum class Kind { useModifier, openSettings, quit };
    Kind kind = Kind::quit;
    ModifierKey modifier = ModifierKey::command; // for useModifier
};

// The order in which free modifiers are offered: Super first, Ctrl last, as
// applications use Ctrl+Tab for their own tabs.
inline constexpr std::array<ModifierKey, 3> offerOrder{ModifierKey::command, ModifierKey::option,
                                                       ModifierKey::control};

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
