// The holders named plainly: hotkey daemons first, then the window manager.
#include "Sources/QuorvexApp/KeysText.h"

#include "Sources/QuorvexApp/WindowManagerAdvice.h"

#include <QStringList>

#include <algorithm>

namespace keystext {

namespace {

using keysituation::Cause;
using keysituation::Situation;

// Builds the sentences that tell the user who probably holds the switcher's keys and what to do
// about it. Small helpers turn names and modifiers into phrases, and the public functions join
// those phrases around a Situation: reason says what is taken, whatToDo and freeThenStart offer
// ways out, ctrlTabCost adds a warning, and howToFree appends advice from the table in wmadvice.
// Nothing is stored between calls.
QString keyName(ModifierKey key)
{
    const std::string_view name = modifierkey::keyName(key);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// "a", "a or b", "a, b or c".
QString oneOf(QStringList names, const QString& word)
{
    // An empty list gives an empty string and a single name is returned as it is, so takeLast
    // below always leaves at least one name before the joining word.
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QLatin1Char(' ') + word + QLatin1Char(' ') + last;
}

// Some window managers name themselves with their version and build
// ("IceWM 3.3.1 (Linux/x86_64)", "awesome v4.3"); a person needs only the
// name, which may itself hold parentheses ("Metacity (Marco)"). The log
// keeps the whole of it.
QString plainName(const QString& name)
{
    QStringList kept;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word counts as a version when it starts with a digit or with "v" and a digit. In
        // "IceWM 3.3.1 (Linux/x86_64)" the second word matches, so it and the build after it are
        // dropped; "vtwm" does not match.
        const bool version
            = word.front().isDigit() || (word.size() > 1 && word.front() == QLatin1Char('v') && word.at(1).isDigit());
        // A first word is kept even if it looks like a version, so a name such as "9wm" does not
        // vanish.
        if (version && !kept.isEmpty())
            break;
        kept << word;
    }
    return kept.join(QLatin1Char(' '));
}

QString likelyHolder(const Situation& s)
{
    const QString holder = plainName(s.holder);
    const QString windowManager = holder.isEmpty() ? QStringLiteral("your window manager")
                                                   : QStringLiteral("your window manager, ") + holder;
    // With no daemon seen, the window manager is the only suspect; otherwise the daemons are named
    // before it, as either may hold the keys.
    if (s.hotkeyDaemons.isEmpty())
        return QStringLiteral("most likely ") + windowManager;
    const QString daemons = s.hotkeyDaemons.size() == 1
        ? QStringLiteral("the hotkey daemon ") + s.hotkeyDaemons.front()
        : QStringLiteral("one of the hotkey daemons ") + oneOf(s.hotkeyDaemons, QStringLiteral("and"));
    return QStringLiteral("most likely ") + daemons + QStringLiteral(", or ") + windowManager;
}

// Where the user can free a combination.
QString whereToFree(const Situation& s)
{
    if (s.hotkeyDaemons.isEmpty())
        return QStringLiteral("in your window manager's keyboard settings");
    return QStringLiteral("in the bindings of ") + oneOf(s.hotkeyDaemons, QStringLiteral("or"))
        + QStringLiteral(" or in your window manager's keyboard settings");
}

// "Ctrl+Tab", "Super+Tab and Ctrl+Tab".
QString listOf(const std::vector<ModifierKey>& keys)
{
    QStringList names;
    for (ModifierKey key : keys)
        names << combination(key);
    return oneOf(names, QStringLiteral("and"));
}

// Whether what a table row says the program takes covers the refused keys.
bool takesThem(const QString& takes, const Situation& s)
{
    // A row that lists the combination itself fits both kinds of refusal.
    if (takes.contains(combination(s.modifier)))
        return true;
    // A bare modifier in the row matters only when the key itself is held; a combination taken by
    // someone else does not follow from it.
    if (s.cause != Cause::modifierTaken)
        return false;
    const QStringList parts = takes.split(QStringLiteral(", "));
    // Whole entries are compared: with "Super, Alt+F2" the key Super matches, but Alt does not,
    // although the text contains it.
    return parts.contains(keyName(s.modifier));
}

} // namespace

QString combination(ModifierKey key)
{
    return keyName(key) + QStringLiteral("+Tab");
}

QString reason(const Situation& s)
{
    if (s.cause == Cause::modifierTaken)
        return QStringLiteral("The ") + keyName(s.modifier) + QStringLiteral(" key is held by another program, ")
            + likelyHolder(s) + QStringLiteral(", so ") + combination(s.modifier)
            + QStringLiteral(" never reaches Quorvex.");
    return combination(s.modifier) + QStringLiteral(" is already used by another program, ") + likelyHolder(s)
        + QLatin1Char('.');
}

QString whatToDo(const Situation& s)
{
    const QString taken = combination(s.modifier);
    // Handled first, because the sentences below need at least one modifier to offer.
    if (s.freeModifiers.empty())
        return QStringLiteral("No other modifier is free right now either. Free one ") + whereToFree(s)
            + QStringLiteral(", then press Start in Quorvex's settings.");
    // One free modifier is named together with its "Use ..." choice; with several, such as Alt and
    // Ctrl, the text lists them and leaves the choice to the user.
    const QString offer = s.freeModifiers.size() == 1
        ? listOf(s.freeModifiers) + QStringLiteral(" is free right now: \"Use ") + listOf(s.freeModifiers)
            + QStringLiteral("\" switches with it instead.")
        : listOf(s.freeModifiers) + QStringLiteral(" are free right now: choose one below to switch with it instead.");
    return offer + QStringLiteral(" Or free ") + taken + QLatin1Char(' ') + whereToFree(s)
        + QStringLiteral(", then press Start in Quorvex's settings.");
}

QString ctrlTabCost(const Situation& s)
{
    // Empty when control is not among the free modifiers, as the warning matters only if Ctrl+Tab
    // is on offer.
    if (std::find(s.freeModifiers.begin(), s.freeModifiers.end(), ModifierKey::control) == s.freeModifiers.end())
        return {};
    return QStringLiteral("Ctrl+Tab is also how browsers and editors move to their next tab: while Quorvex "
                          "switches with it, they no longer get it.");
}

// The shorter form of whatToDo's last sentence: it starts with "Or", so it needs an offer before
// it, and it does not say where Start is.
QString freeThenStart(const Situation& s)
{
    return QStringLiteral("Or free ") + combination(s.modifier) + QLatin1Char(' ') + whereToFree(s)
        + QStringLiteral(", then press Start.");
}

QString howToFree(const Situation& s)
{
    QStringList lines;
    for (const QString& daemon : s.hotkeyDaemons) {
        // Daemons without a row in the table are skipped, and so is the window manager below; with
        // no row at all the result is empty.
        if (const auto row = wmadvice::find(daemon))
            lines << daemon + QStringLiteral(": ") + row->whatToDo;
    }
    // A window manager's row describes it as shipped: its advice fits only
    // keys it takes by default.
    if (const auto row = wmadvice::find(s.holder); row && takesThem(row->takes, s))
        lines << plainName(s.holder) + QStringLiteral(": ") + row->whatToDo;
    return lines.join(QLatin1Char('\n'));
}

} // namespace keystext
