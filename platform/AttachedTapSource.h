// A tap's place on the main loop, for any backend's tap that counts its attachments.
#pragma once

#include "platform/Keyboard.h"
#include "platform/WeakRef.h"

namespace platform {

// Delivery goes on while at least one source is attached; a source outliving
// its tap does nothing.
template <class Tap>
class AttachedTapSource : public TapSource {
public:
    explicit AttachedTapSource(WeakRef<Tap> tap) : tap_(tap) {}
    ~AttachedTapSource() override { removeFromMainLoop(); }

    void addToMainLoop() override
    {
        auto* tap = tap_.lock();
        if (tap && !added_) {
            added_ = true;
            tap->attach();
        }
    }

    void removeFromMainLoop() override
    {
        auto* tap = tap_.lock();
        if (tap && added_)
            tap->detach();
        added_ = false;
    }

private:
    WeakRef<Tap> tap_;
    bool added_ = false;
};

} // namespace platform
