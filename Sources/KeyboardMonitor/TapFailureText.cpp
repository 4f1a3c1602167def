// The sentences for each reason a tap cannot run.
#include "Sources/KeyboardMonitor/TapFailureText.h"

#include <vector>

namespace tapfailure {

namespace {
// Hotkey daemons first: one that runs is where a user put their own bindings.
std::string byHolder(const platform::TapFailure& failure)
{
    std::vector<std::string> names = failure.hotkeyDaemons;
    if (!failure.holder.empty())
        names.push_back(failure.holder);
    if (names.empty())
        return "another program";
    std::string list;
    // The separator goes in only once the list has text, so the names "a" and "b" come out as
    // "another program (a or b)".
    for (const std::string& name : names)
        list += (list.empty() ? "" : " or ") + name;
    return "another program (" + list + ")";
}
} // namespace

// Gives a fragment with no final stop, since KeyboardMonitor appends it to its own log prefix. The
// key goes by its keyName, so command reads as "Super+Tab".
std::string describe(const platform::TapFailure& failure, ModifierKey modifier)
{
    using Cause = platform::TapFailure::Cause;
    const std::string key(modifierkey::keyName(modifier));
    switch (failure.cause) {
    case Cause::none:
        return {};
    case Cause::combinationTaken:
        return key + "+Tab is taken by " + byHolder(failure);
    case Cause::modifierTaken:
        return "the " + key + " key is held by " + byHolder(failure) + ", so " + key + "+Tab never reaches Quorvex";
    case Cause::noXInput2:
        return "the X server lacks XInput 2.1, which Quorvex needs to see keys";
    case Cause::waylandSession:
        return "this is a Wayland session, where Quorvex cannot see other programs' keys";
    case Cause::noDisplay:
        return "no X display could be opened";
    case Cause::compositorUnreachable:
        // In the two compositor cases the holder is worded as the compositor itself, not as a
        // program that took the key; a general phrase fills in when it is empty.
        return (failure.holder.empty() ? std::string("the compositor") : failure.holder)
            + "'s IPC socket refuses the connection or is not there, so Quorvex cannot bind " + key + "+Tab";
    case Cause::compositorSilent:
        return (failure.holder.empty() ? std::string("the compositor") : failure.holder)
            + " does not answer on its IPC socket, where Quorvex binds " + key + "+Tab";
    }
    // Reached only by a cause with no case above, which then reads the same as none.
    return {};
}

} // namespace tapfailure
