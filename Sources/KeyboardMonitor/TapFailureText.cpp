// The sentences for each reason a tap cannot run.
#include "Sources/KeyboardMonitor/TapFailureText.h"

namespace tapfailure {

namespace {
std::string byHolder(const platform::TapFailure& failure)
{
    return failure.holder.empty() ? std::string("another program")
                                  : "another program (" + failure.holder + ")";
}
} // namespace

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
    }
    return {};
}

} // namespace tapfailure
