// The monitor's failure turned into what the user is told and offered.
#include "Sources/QuorvexApp/KeysSituation.h"

#include "Sources/KeyboardMonitor/KeyboardMonitor.h"

namespace keysituation {

namespace {

// Translates the keyboard monitor's failure into the causes the user interface knows, and looks
// for modifiers that would work instead. The function named of reads the failure, maps its cause
// through causeOf, copies the names into Qt strings and, only when keysRefused says another
// modifier could help, probes the others one by one.
Cause causeOf(platform::TapFailure::Cause cause)
{
    using Tap = platform::TapFailure::Cause;
    switch (cause) {
    case Tap::combinationTaken:
        return Cause::combinationTaken;
    case Tap::modifierTaken:
        return Cause::modifierTaken;
    case Tap::noXInput2:
        return Cause::noXInput2;
    case Tap::waylandSession:
        return Cause::waylandSession;
    case Tap::noDisplay:
        return Cause::noDisplay;
    case Tap::compositorSilent:
        return Cause::compositorSilent;
    case Tap::compositorUnreachable:
        return Cause::compositorUnreachable;
    case Tap::none:
        break;
    }
    return Cause::unknown;
}

} // namespace

bool keysRefused(Cause cause)
{
    // Unknown is included because another program may be behind it; for the remaining causes
    // another modifier would change nothing.
    return cause == Cause::combinationTaken || cause == Cause::modifierTaken || cause == Cause::unknown;
}

Situation of(KeyboardMonitor& monitor)
{
    const platform::TapFailure failure = monitor.tapFailure.get();
    Situation situation;
    situation.cause = causeOf(failure.cause);
    situation.modifier = monitor.activeModifier();
    situation.holder = QString::fromStdString(failure.holder);
    for (const std::string& daemon : failure.hotkeyDaemons)
        situation.hotkeyDaemons << QString::fromStdString(daemon);
    if (!keysRefused(situation.cause))
        return situation;
    for (ModifierKey key : offerOrder) {
        // The modifier that just failed is not probed again. With command refused, option and then
        // control are tried, and the list keeps that order.
        if (key != situation.modifier && !monitor.probe(key))
            situation.freeModifiers.push_back(key);
    }
    return situation;
}

} // namespace keysituation
