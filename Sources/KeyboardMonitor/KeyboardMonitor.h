// Turns the switching gesture (modifier held, Tab, Shift+Tab, release,
// Escape) into six notifications, fed by a system-wide keyboard tap.
#pragma once

#include "Sources/KeyboardMonitor/ModifierKey.h"
#include "platform/Keyboard.h"
#include "platform/MainQueue.h"
#include "platform/Observable.h"
#include "platform/WeakRef.h"

#include <functional>
#include <memory>

class KeyboardMonitor : public platform::ObservableObject {
public:
    using Callback = std::function<void()>;

    KeyboardMonitor(platform::MainQueue& mainQueue, platform::Keyboard& keyboard);
    ~KeyboardMonitor();

    // True while the tap delivers: from a successful start() until the next
    // stop(), except while another program holds the chosen trigger.
    platform::Published<bool> isEnabled{*this, false};
    // Why the tap is not running after a start() or a change of modifier;
    // none while it runs and after stop().
    platform::Published<platform::TapFailure> tapFailure{*this, {}};

    // Each runs in its own main-queue turn after the event that caused it.
    Callback onModifierTab;
    Callback onModifierShiftTab;
    Callback onModifierRelease;
    Callback onTabWhileModifier;
    Callback onShiftTabWhileModifier;
    Callback onEscape;

    ModifierKey activeModifier() const { return activeModifier_; }
    // Judges the next event with the new key; resets nothing.
    void setActiveModifier(ModifierKey key);

    void start();
    void stop();

    // Whether `key` could trigger right now; none when it can. The running
    // trigger counts as free.
    platform::TapFailure probe(ModifierKey key);

    // Idle: neither. Armed: modifierHeld only. Active: both.
    bool modifierHeld() const { return modifierHeld_; }
    bool switcherActive() const { return switcherActive_; }

private:
    platform::TapResult tapCallback(std::uint32_t type, const platform::KeyEvent& event);
    platform::TapResult handleEvent(std::uint32_t type, const platform::KeyEvent& event);
    void reenableTap();
    void tapFailed(const platform::TapFailure& failure);
    void reportFailure(const platform::TapFailure& failure);
    void discardTap();
    void post(Callback KeyboardMonitor::*callback);
    platform::TriggerKeys triggerKeys() const { return triggerKeys(activeModifier_); }
    static platform::TriggerKeys triggerKeys(ModifierKey key);

    platform::MainQueue& mainQueue_;
    platform::Keyboard& keyboard_;
    std::unique_ptr<platform::EventTap> eventTap_;
    std::unique_ptr<platform::TapSource> runLoopSource_;
    ModifierKey activeModifier_ = ModifierKey::option;
    bool modifierHeld_ = false;
    bool switcherActive_ = false;
    platform::Liveness liveness_;
};
