// The platform keyboard on X11: trust check and tap creation.
#pragma once

#include "platform/Keyboard.h"

namespace platform::x11 {

class X11Keyboard : public platform::Keyboard {
public:
    // True when $DISPLAY answers with XInput2 and is not an Xwayland server.
    // `prompt` is ignored: there is nobody to ask on X11.
    bool isProcessTrusted(bool prompt) override;
    std::unique_ptr<platform::EventTap> createEventTap(const platform::TriggerKeys& keys,
                                                       platform::TapCallback callback,
                                                       platform::TapFailure& failure) override;
    platform::TapFailure probeTrigger(const platform::TriggerKeys& keys) override;
};

} // namespace platform::x11
