// The rules that keep an activation from taking the focus back from the user.
#include "platform/wayland/services/ActivationClaim.h"

namespace platform::wayland {

void ActivationClaim::begin(std::uint32_t target, std::optional<std::uint32_t> before)
{
    target_ = target;
    before_ = before == target ? std::nullopt : before;
    reached_ = false;
}

ActivationClaim::Holder ActivationClaim::see(std::optional<std::uint32_t> activated)
{
    Holder holder = Holder::other;
    if (!activated)
        holder = Holder::nothing;
    else if (*activated == target_)
        holder = Holder::target;
    else if (activated == before_)
        holder = Holder::before;
    if (holder == Holder::target)
        reached_ = true;
    return holder;
}

bool ActivationClaim::takenByOthers(Holder holder) const
{
    // Back to the earlier window, or to an empty workspace, after the target
    // had the focus: the user went there.
    return holder == Holder::other || ((holder == Holder::before || holder == Holder::nothing) && reached_);
}

bool ActivationClaim::worthAskingAgain(Holder holder) const
{
    switch (holder) {
    case Holder::nothing:
    case Holder::before:
        // Still where it was: the request has not been carried out yet.
        return !reached_;
    case Holder::target:
    case Holder::other:
        return false;
    }
    return false;
}

} // namespace platform::wayland
