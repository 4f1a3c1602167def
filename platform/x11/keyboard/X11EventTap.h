// The keyboard tap on X11: watches every key through XInput2 raw events and
// claims the trigger's Tab keys with grabs, on a connection of its own that
// Qt's event loop drives on the main thread.
#pragma once

#include "platform/Keyboard.h"
#include "platform/WeakRef.h"
#include "platform/x11/keyboard/KeyMap.h"
#include "platform/x11/keyboard/KeyTracker.h"
#include "platform/x11/keyboard/TriggerGrabs.h"
#include "platform/x11/connection/Xcb.h"

#include <array>
#include <deque>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace platform::x11 {

class X11EventTap : public platform::EventTap {
public:
    // None when there is no display, no XInput2, or another client already
    // holds the trigger's keys; `failure` says which.
    static std::unique_ptr<X11EventTap> create(const platform::TriggerKeys& keys, platform::TapCallback callback,
                                               platform::TapFailure& failure);
    // Whether `keys` could be taken now, on a connection of its own.
    static platform::TapFailure probe(const platform::TriggerKeys& keys);
    ~X11EventTap() override;

    void setEnabled(bool enabled) override;
    std::unique_ptr<platform::TapSource> createSource() override;
    void setTrigger(const platform::TriggerKeys& keys) override;
    void setSessionActive(bool active) override;
    platform::TapFailure failure() const override { return failure_; }
    void setFailureHandler(std::function<void(const platform::TapFailure&)> handler) override;

    // For the tap's sources: events are read while at least one is attached.
    void attach();
    void detach();

private:
    X11EventTap(Connection connection, xcb_window_t root, std::uint8_t xinputOpcode,
                platform::TriggerKeys keys, platform::TapCallback callback);

    bool delivering() const { return enabled_ && !failure_ && attached_ > 0; }
    // Grabs the trigger's keys, or records and reports why it cannot.
    void claimTrigger(bool checkModifierKey = true);
    void takeKeyboard();
    void releaseKeyboard();
    void releaseEverything();

    // Reads and handles every event that has arrived; the only place the
    // callback is called from.
    void pump();
    // Requests made outside pump() may have pulled events into XCB's own
    // queue, where the socket notifier cannot see them.
    void schedulePump();
    void handle(const xcb_generic_event_t* event);
    void handleKey(xcb_keycode_t keycode, bool press, xcb_timestamp_t time, kbd::KeyTracker::Path path,
                   std::uint16_t grabbedState = 0);
    // Events the tap learned of outside an X event (a modifier released
    // before the keyboard was ours, a session that could not hold it),
    // delivered by pump() before the next X event.
    void deliverLater(std::uint32_t type, const platform::KeyEvent& event);
    std::vector<xcb_keycode_t> triggerKeycodes() const;
    void checkModifierStillDown();
    void handleMappingChange();

    Connection connection_;
    xcb_window_t root_;
    std::uint8_t xinputOpcode_;
    platform::TriggerKeys trigger_;
    platform::TapCallback callback_;
    kbd::KeyMap keyMap_;
    kbd::KeyTracker tracker_;
    kbd::TriggerGrabs grabs_;
    std::deque<kbd::KeyTracker::Output> pending_;
    // The key map as the server answered right after our keyboard grab, and
    // the sequence number of that query.
    struct KeymapCheck {
        std::uint32_t sequence = 0;
        std::array<std::uint8_t, 32> keys{};
    };
    std::optional<KeymapCheck> keymapCheck_;
    // An event read while deliveries it must follow were still waiting.
    Reply<xcb_generic_event_t> stashedEvent_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool enabled_ = false;
    // Why the trigger's keys are not ours: nothing is delivered meanwhile.
    platform::TapFailure failure_;
    std::function<void(const platform::TapFailure&)> failureHandler_;
    bool sessionActive_ = false;
    bool keyboardGrabbed_ = false;
    bool pumping_ = false;
    int attached_ = 0;
    platform::Liveness liveness_;
};

} // namespace platform::x11
