// The keyboard tap on Wayland: the compositor binds the trigger and reports
// it (a sway binding event, or `quorvex --next`/`--previous`), the overlay
// reports the keys it sees while it holds the keyboard; both become the key
// events the recognizer expects.
#pragma once

#include "platform/Keyboard.h"
#include "platform/WeakRef.h"
#include "platform/wayland/keys/KeyFeed.h"
#include "platform/wayland/sway/BindingConfig.h"

#include <chrono>
#include <memory>

class QTimer;

namespace platform::wayland {

namespace sway {
class BindingKeeper;
class SwayBindings;
class SwayIpc;
struct IpcMessage;
} // namespace sway

class WaylandEventTap : public platform::EventTap, public KeyFeed {
public:
    // With `ipc` (a connection to sway), checks that the trigger is free in
    // sway's bindings and hears sway's binding events; without, triggers
    // come only through trigger(). None when the combination is taken or
    // sway does not answer, with the reason in `failure`.
    static std::unique_ptr<WaylandEventTap> create(std::unique_ptr<sway::SwayIpc> ipc, sway::IncludeReader includes,
                                                   const platform::TriggerKeys& keys, platform::TapCallback callback,
                                                   platform::TapFailure& failure);
    ~WaylandEventTap() override;

    void setEnabled(bool enabled) override;
    std::unique_ptr<platform::TapSource> createSource() override;
    void setTrigger(const platform::TriggerKeys& keys) override;
    void setSessionActive(bool active) override;
    platform::TapFailure failure() const override { return failure_; }
    void setFailureHandler(std::function<void(const platform::TapFailure&)> handler) override;

    void overlayKey(std::uint32_t type, const platform::KeyEvent& event) override;
    void overlayOpening(std::uint64_t heldElsewhere) override;
    void overlayFocused(std::uint64_t flags) override;
    void overlayUnfocused() override;
    void overlayModifiers(std::uint64_t flags) override;

    // Hands our bindings' undoing to `keeper` should we end without it.
    void keepBindingsWith(std::unique_ptr<sway::BindingKeeper> keeper);

    // The compositor ran the trigger: Tab, or Shift+Tab when `previous`,
    // with the modifier held.
    void trigger(bool previous);
    // Whether trigger() would reach the recognizer now.
    bool takesTriggers() const { return delivering(); }

    platform::WeakRef<WaylandEventTap> weak() { return liveness_.weak(this); }
    void attach() { ++attached_; }
    void detach()
    {
        if (attached_ > 0)
            --attached_;
    }

    // How long a session waits for the overlay to take the keyboard before
    // it is given up: without it no release or Escape could ever end it.
    static constexpr std::chrono::milliseconds defaultOverlayBound{5000};
    void setOverlayBound(std::chrono::milliseconds bound);

    // Without sway, a focus-in that claims the modifier released is doubted:
    // labwc's reports its physical keyboards only, so a modifier held on a
    // virtual keyboard (a remote desktop, wtype) looks let go. A later
    // modifier state, or the compositor's binding running again, settles it;
    // each key the overlay gets meanwhile keeps the doubt alive. Silence ends
    // it after the brief bound (the release was a real flick), or after the
    // long one where a virtual keyboard was seen holding the modifier.
    static constexpr std::chrono::milliseconds defaultReleaseDoubt{5000};
    static constexpr std::chrono::milliseconds defaultBriefReleaseDoubt{250};
    void setReleaseDoubt(std::chrono::milliseconds doubt, std::chrono::milliseconds brief);

private:
    WaylandEventTap(std::unique_ptr<sway::SwayIpc> ipc, sway::IncludeReader includes, platform::TriggerKeys keys,
                    platform::TapCallback callback);

    bool delivering() const { return enabled_ && !failure_ && attached_ > 0; }
    void deliver(std::uint32_t type, const platform::KeyEvent& event);
    // Checks the trigger in sway's bindings and binds it; records and
    // reports why not.
    void claimTrigger();
    void setFailure(platform::TapFailure failure);
    void onSwayEvent(const sway::IpcMessage& message);
    void onSwayGone();
    void believeRelease(std::uint64_t flags);

    std::unique_ptr<sway::SwayIpc> ipc_;
    // Declared before the bindings: it hears their removal as they go.
    std::unique_ptr<sway::BindingKeeper> keeper_;
    std::unique_ptr<sway::SwayBindings> bindings_;
    platform::TriggerKeys trigger_;
    platform::TriggerKeys sessionTrigger_;
    platform::TapCallback callback_;
    std::unique_ptr<QTimer> overlayWatch_;
    std::unique_ptr<QTimer> releaseDoubt_;
    std::uint64_t doubtedFlags_ = 0;
    std::chrono::milliseconds doubt_ = defaultReleaseDoubt;
    std::chrono::milliseconds briefDoubt_ = defaultBriefReleaseDoubt;
    std::uint64_t heldElsewhere_ = 0;
    // The doubt settled: the modifier is held although the overlay's keys,
    // following its focus-in, say otherwise.
    bool heldDespiteFocus_ = false;
    platform::TapFailure failure_;
    std::function<void(const platform::TapFailure&)> failureHandler_;
    bool enabled_ = false;
    bool sessionActive_ = false;
    // sway reloaded during a session: the bindings are made again after it.
    bool reclaimAfterSession_ = false;
    int attached_ = 0;
    platform::Liveness liveness_;
};

} // namespace platform::wayland
