// Simulated keyboard and taps.
#include "platform/sim/SimKeyboard.h"

#include <algorithm>

namespace platform::sim {

namespace {
// Plays the keyboard and its event taps. Taps enter `liveTaps` on construction and leave it on
// destruction, and an event reaches a tap only while it is enabled, has no failure and has a
// source in the loop. Events go through the taps in creation order until one consumes them.
// Trigger conflicts come from `taken`, looked up by flag mask alone.
class SimTapSource : public platform::TapSource {
public:
    explicit SimTapSource(SimEventTap& tap) : tap_(tap) {}
    ~SimTapSource() override = default;
    void addToMainLoop() override
    {
        // The flag makes a repeated add count once, so one remove brings the tap's count back.
        if (!added_) {
            added_ = true;
            ++tap_.sourcesInLoop;
        }
    }
    void removeFromMainLoop() override
    {
        if (added_) {
            added_ = false;
            --tap_.sourcesInLoop;
        }
    }

private:
    SimEventTap& tap_;
    bool added_ = false;
};
} // namespace

SimEventTap::SimEventTap(SimKeyboard& kb, int s, platform::TriggerKeys keys, platform::TapCallback cb)
    : keyboard(kb), serial(s), trigger(keys), callback(std::move(cb))
{
    keyboard.liveTaps.push_back(this);
}

SimEventTap::~SimEventTap()
{
    std::erase(keyboard.liveTaps, this);
}

void SimEventTap::setEnabled(bool on)
{
    enabled = on;
}

void SimEventTap::setTrigger(const platform::TriggerKeys& keys)
{
    // Stored before the failure is updated, so a handler called from there already sees the new
    // trigger. Moving to a free combination clears an earlier failure.
    trigger = keys;
    const auto it = keyboard.taken.find(keys.flagMask);
    fail(it == keyboard.taken.end() ? platform::TapFailure{} : it->second);
}

void SimEventTap::fail(const platform::TapFailure& why)
{
    // The handler hears only changes, including the change back to no failure.
    if (why == failed)
        return;
    failed = why;
    if (onFailure)
        onFailure(failed);
}

std::unique_ptr<platform::TapSource> SimEventTap::createSource()
{
    return std::make_unique<SimTapSource>(*this);
}

bool SimKeyboard::isProcessTrusted(bool prompt)
{
    trustPrompts.push_back(prompt);
    return trusted;
}

std::unique_ptr<platform::EventTap> SimKeyboard::createEventTap(const platform::TriggerKeys& keys,
                                                               platform::TapCallback callback,
                                                               platform::TapFailure& failure)
{
    // The first matching cause wins: missing trust hides `createFailure`, which hides
    // `refuseTaps`, which hides a taken trigger. Success resets the caller's `failure`.
    if (!trusted)
        failure = {platform::TapFailure::Cause::noXInput2, {}};
    else if (createFailure)
        failure = createFailure;
    else if (refuseTaps)
        failure = {platform::TapFailure::Cause::combinationTaken, {}};
    else if (auto it = taken.find(keys.flagMask); it != taken.end())
        failure = it->second;
    else
        failure = {};
    if (failure)
        return nullptr;
    ++tapsCreated;
    return std::make_unique<SimEventTap>(*this, tapsCreated, keys, std::move(callback));
}

platform::TapFailure SimKeyboard::probeTrigger(const platform::TriggerKeys& keys)
{
    ++probes;
    for (auto* tap : liveTaps) {
        // A tap that is disabled or has failed does not hold its combination, so probing the same
        // mask can still find it free.
        if (tap->enabled && !tap->failed && tap->trigger.flagMask == keys.flagMask)
            return {platform::TapFailure::Cause::combinationTaken, {}};
    }
    const auto it = taken.find(keys.flagMask);
    return it == taken.end() ? platform::TapFailure{} : it->second;
}

std::optional<platform::KeyEvent> SimKeyboard::send(std::uint32_t type, std::int64_t keyCode, std::uint64_t flags)
{
    platform::KeyEvent event{keyCode, flags};
    bool consumed = false;
    // A callback may create or destroy taps, so the loop walks a copy. Each pointer is looked up
    // in the live list before it is used, and taps made meanwhile miss this event.
    auto taps = liveTaps;
    for (auto* tap : taps) {
        if (std::find(liveTaps.begin(), liveTaps.end(), tap) == liveTaps.end() || !tap->deliverable())
            continue;
        if (tap->callback(type, event) == platform::TapResult::consume) {
            consumed = true;
            break;
        }
    }
    deliveries.push_back({type, event, consumed});
    if (consumed)
        return std::nullopt;
    return event;
}

void SimKeyboard::disableTaps(std::uint32_t reason)
{
    auto taps = liveTaps;
    for (auto* tap : taps) {
        if (!tap->enabled || tap->sourcesInLoop == 0)
            continue;
        // Switched off before the callback runs, so a callback that enables the tap again has the
        // last word.
        tap->enabled = false;
        tap->callback(reason, platform::KeyEvent{});
    }
}

} // namespace platform::sim
