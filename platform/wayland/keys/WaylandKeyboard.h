// The platform keyboard on Wayland: sway's IPC where it runs, otherwise the
// trigger commands a compositor binding runs.
#pragma once

#include "platform/Keyboard.h"
#include "platform/WeakRef.h"
#include "platform/wayland/keys/KeyFeed.h"

#include <memory>
#include <string>

namespace platform::wayland {

class WaylandEventTap;

class WaylandKeyboard : public platform::Keyboard {
public:
    // `swaySocket` is sway's IPC socket ($SWAYSOCK); empty on any other
    // compositor, where triggers arrive through trigger().
    explicit WaylandKeyboard(std::string swaySocket);
    ~WaylandKeyboard() override;

    // True when sway's socket answers, or when there is no sway to ask.
    bool isProcessTrusted(bool prompt) override;
    std::unique_ptr<platform::EventTap> createEventTap(const platform::TriggerKeys& keys,
                                                       platform::TapCallback callback,
                                                       platform::TapFailure& failure) override;
    // Free unless sway's configuration binds the combination; on another
    // compositor always free (its own binding runs the trigger commands).
    platform::TapFailure probeTrigger(const platform::TriggerKeys& keys) override;

    // Where the overlay sends its keys: the tap of the moment, if any.
    KeyFeed& keyFeed();
    // `quorvex --next` (false) or `--previous` (true) from a compositor's
    // binding; false when no tap takes triggers now (none was made, or it
    // is switched off or its keys are taken).
    bool trigger(bool previous);

private:
    class Feed;

    std::string swaySocket_;
    std::unique_ptr<Feed> feed_;
    // The tap is owned by whoever asked for it.
    platform::WeakRef<WaylandEventTap> tap_;
};

} // namespace platform::wayland
