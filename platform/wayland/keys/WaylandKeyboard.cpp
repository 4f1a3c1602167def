// Taps and trigger checks on Wayland, and the overlay's way to the live tap.
#include "platform/wayland/keys/WaylandKeyboard.h"

#include "platform/wayland/keys/WaylandEventTap.h"
#include "platform/wayland/sway/IncludeFiles.h"
#include "platform/wayland/sway/SwayBindings.h"
#include "platform/wayland/sway/BindingKeeper.h"
#include "platform/wayland/sway/SwayIpc.h"

namespace platform::wayland {

using Cause = platform::TapFailure::Cause;

// Passes the overlay's keyboard events on to the tap that createEventTap made last. The feed lives
// as long as the keyboard, while taps come and go, so each call locks the weak reference afresh
// and drops the event when no tap is alive. The overlay can therefore keep one KeyFeed reference
// across taps.
class WaylandKeyboard::Feed : public KeyFeed {
public:
    explicit Feed(WaylandKeyboard& keyboard) : keyboard_(keyboard) {}

    void overlayKey(std::uint32_t type, const platform::KeyEvent& event) override
    {
        if (auto* tap = keyboard_.tap_.lock())
            tap->overlayKey(type, event);
    }
    void overlayOpening(std::uint64_t heldElsewhere) override
    {
        if (auto* tap = keyboard_.tap_.lock())
            tap->overlayOpening(heldElsewhere);
    }
    void overlayFocused(std::uint64_t flags) override
    {
        if (auto* tap = keyboard_.tap_.lock())
            tap->overlayFocused(flags);
    }
    void overlayUnfocused() override
    {
        if (auto* tap = keyboard_.tap_.lock())
            tap->overlayUnfocused();
    }
    void overlayModifiers(std::uint64_t flags) override
    {
        if (auto* tap = keyboard_.tap_.lock())
            tap->overlayModifiers(flags);
    }

private:
    WaylandKeyboard& keyboard_;
};

WaylandKeyboard::WaylandKeyboard(std::string swaySocket)
    : swaySocket_(std::move(swaySocket)), feed_(std::make_unique<Feed>(*this))
{
}

WaylandKeyboard::~WaylandKeyboard() = default;

bool WaylandKeyboard::isProcessTrusted(bool /*prompt*/)
{
    // Without sway there is no connection to test; the trigger then arrives through trigger().
    if (swaySocket_.empty())
        return true;
    std::string error;
    // The connection is opened only for the test and closes again as the temporary goes.
    return sway::SwayIpc::connectTo(swaySocket_, error) != nullptr;
}

std::unique_ptr<platform::EventTap> WaylandKeyboard::createEventTap(const platform::TriggerKeys& keys,
                                                                   platform::TapCallback callback,
                                                                   platform::TapFailure& failure)
{
    std::unique_ptr<sway::SwayIpc> ipc;
    if (!swaySocket_.empty()) {
        std::string error;
        ipc = sway::SwayIpc::connectTo(swaySocket_, error);
        if (!ipc) {
            failure = {Cause::compositorUnreachable, "sway"};
            return nullptr;
        }
    }
    // ipc is null without sway, which makes create skip the subscription and the check for a taken
    // combination.
    auto tap = WaylandEventTap::create(std::move(ipc), sway::includeFilesFrom(sway::swayConfigFolder(swaySocket_)),
                                       keys, std::move(callback), failure);
    // create has already put the reason in failure; tap_ still points at the earlier tap, if one
    // is alive.
    if (!tap)
        return tap;
    if (!swaySocket_.empty())
        tap->keepBindingsWith(std::make_unique<sway::BindingKeeper>(swaySocket_));
    // Only a weak reference is kept: the caller owns the tap and may destroy it at any time.
    tap_ = tap->weak();
    return tap;
}

// Runs the same check for a taken combination as creating a tap, but on a connection of its own
// and without adding bindings, so a live tap is left alone. An empty TapFailure means the keys are
// free, or that there is no sway to ask.
platform::TapFailure WaylandKeyboard::probeTrigger(const platform::TriggerKeys& keys)
{
    if (swaySocket_.empty())
        return {};
    std::string error;
    auto ipc = sway::SwayIpc::connectTo(swaySocket_, error);
    if (!ipc)
        return {Cause::compositorUnreachable, "sway"};
    // Declared after ipc, so it is destroyed before the connection it works on.
    sway::SwayBindings bindings(*ipc, sway::includeFilesFrom(sway::swayConfigFolder(swaySocket_)));
    const auto taken = bindings.taken(keys.flagMask);
    if (!taken)
        return {Cause::compositorSilent, "sway"};
    if (taken->next || taken->previous)
        return {Cause::combinationTaken, "sway"};
    return {};
}

KeyFeed& WaylandKeyboard::keyFeed()
{
    return *feed_;
}

bool WaylandKeyboard::trigger(bool previous)
{
    auto* tap = tap_.lock();
    // A tap that is disabled, failed or has no attached source would drop the trigger silently;
    // checking first lets the caller learn that nothing took it.
    if (!tap || !tap->takesTriggers())
        return false;
    tap->trigger(previous);
    return true;
}

} // namespace platform::wayland
