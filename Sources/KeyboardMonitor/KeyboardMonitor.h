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

// Where the switching gesture stands; the one record of it. The tap's
// keyboard grab follows it (held exactly while active) and so does the panel
// (on screen only while active).
//
// The invariant it keeps: a key either belongs to a session or reaches the
// application, never both; a session ends on the release of the modifier that
// opened it or on Escape, whatever arrived in between; after the last key is
// up the keyboard is free and no panel is on screen.
enum class SessionState {
    idle,   // the modifier is up, or the last session ended by Escape
    armed,  // the modifier is down, no session
    active, // a session: its keys belong to Quorvex
};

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
    // Assigned only when it changes, in the event handling that changed it.
    platform::Published<SessionState> session{*this, SessionState::idle};

    // Each runs in its own main-queue turn after the event that caused it.
    Callback onModifierTab;
    Callback onModifierShiftTab;
    Callback onModifierRelease;
    Callback onTabWhileModifier;
    Callback onShiftTabWhileModifier;
    Callback onEscape;

    ModifierKey activeModifier() const { return activeModifier_; }
    // Judges the next gesture with the new key. A session already open keeps
    // the modifier that opened it, so its release still ends it. A tap kept
    // after its keys were refused takes the new ones (or says why not).
    void setActiveModifier(ModifierKey key);

    void start();
    void stop();

    // Whether `key` could trigger right now; none when it can. The running
    // trigger counts as free.
    platform::TapFailure probe(ModifierKey key);

    // Ends a session that has nothing more to do (no window to show): the
    // tap gives the keyboard back now, not at the modifier's release, and
    // the next Tab opens a new session. Announces nothing.
    void endSession();

    bool modifierHeld() const { return session.get() != SessionState::idle; }
    bool switcherActive() const { return session.get() == SessionState::active; }

private:
    platform::TapResult tapCallback(std::uint32_t type, const platform::KeyEvent& event);
    platform::TapResult handleEvent(std::uint32_t type, const platform::KeyEvent& event);
    platform::TapResult handleTab(const platform::KeyEvent& event);
    platform::TapResult handleModifier(const platform::KeyEvent& event);
    void setSession(SessionState state);
    // The modifier the current gesture is judged by.
    ModifierKey gestureModifier() const { return switcherActive() ? sessionModifier_ : activeModifier_; }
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
    ModifierKey sessionModifier_ = ModifierKey::option;
    platform::Liveness liveness_;
};
