// A keyboard that sends any event to the installed taps and records their
// answers, with switches for trust and for refusing to make a tap.
#pragma once

#include "platform/Keyboard.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace platform::sim {

class SimKeyboard;

class SimEventTap : public platform::EventTap {
public:
    SimEventTap(SimKeyboard& keyboard, int serial, platform::TriggerKeys keys, platform::TapCallback callback);
    ~SimEventTap() override;

    void setEnabled(bool enabled) override;
    std::unique_ptr<platform::TapSource> createSource() override;
    void setTrigger(const platform::TriggerKeys& keys) override;
    void setSessionActive(bool active) override { sessionActive = active; }
    platform::TapFailure failure() const override { return failed; }
    void setFailureHandler(std::function<void(const platform::TapFailure&)> handler) override
    {
        onFailure = std::move(handler);
    }

    bool deliverable() const { return enabled && !failed && sourcesInLoop > 0; }
    // The tap stops (or resumes) delivering and says so, as a real one does
    // when a keymap change moves its keys.
    void fail(const platform::TapFailure& why);

    SimKeyboard& keyboard;
    const int serial;
    platform::TriggerKeys trigger;
    platform::TapCallback callback;
    bool enabled = false;
    bool sessionActive = false;
    platform::TapFailure failed;
    std::function<void(const platform::TapFailure&)> onFailure;
    int sourcesInLoop = 0;
};

class SimKeyboard : public platform::Keyboard {
public:
    bool isProcessTrusted(bool prompt) override;
    std::unique_ptr<platform::EventTap> createEventTap(const platform::TriggerKeys& keys,
                                                       platform::TapCallback callback,
                                                       platform::TapFailure& failure) override;
    platform::TapFailure probeTrigger(const platform::TriggerKeys& keys) override;

    // Delivers one event to every live, enabled and attached tap. Returns what
    // the applications get: none when a tap consumed it.
    std::optional<platform::KeyEvent> send(std::uint32_t type, std::int64_t keyCode, std::uint64_t flags);
    void keyDown(std::int64_t keyCode, std::uint64_t flags) { send(platform::event::keyDown, keyCode, flags); }
    void keyUp(std::int64_t keyCode, std::uint64_t flags) { send(platform::event::keyUp, keyCode, flags); }
    void flagsChanged(std::int64_t keyCode, std::uint64_t flags) { send(platform::event::flagsChanged, keyCode, flags); }
    // The system switches the taps off and tells their callbacks.
    void disableTaps(std::uint32_t reason = platform::event::tapDisabledByTimeout);

    // Switches for tests. An untrusted keyboard makes no tap (no XInput 2);
    // `refuseTaps` makes none for any trigger (combination taken);
    // `createFailure` makes none for the reason it holds.
    bool trusted = true;
    bool refuseTaps = false;
    platform::TapFailure createFailure;
    // Triggers (by flag mask) another program holds, and why.
    std::map<std::uint64_t, platform::TapFailure> taken;
    int probes = 0;

    // Records.
    struct Delivery {
        std::uint32_t type;
        platform::KeyEvent event;
        bool consumed;
    };
    std::vector<Delivery> deliveries;
    std::vector<bool> trustPrompts;
    int tapsCreated = 0;
    std::vector<SimEventTap*> liveTaps;
    SimEventTap* currentTap() const { return liveTaps.empty() ? nullptr : liveTaps.back(); }
};

} // namespace platform::sim
