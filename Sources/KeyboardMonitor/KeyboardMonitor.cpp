// The gesture recognizer and the life of its keyboard tap.
#include "Sources/KeyboardMonitor/KeyboardMonitor.h"

#include "Sources/KeyboardMonitor/TapFailureText.h"
#include "platform/Log.h"

using platform::TapResult;
namespace event = platform::event;

KeyboardMonitor::KeyboardMonitor(platform::MainQueue& mainQueue, platform::Keyboard& keyboard)
    : mainQueue_(mainQueue), keyboard_(keyboard)
{
}

KeyboardMonitor::~KeyboardMonitor()
{
    // The tap must not call into a monitor that is going away.
    if (eventTap_)
        eventTap_->setEnabled(false);
}

void KeyboardMonitor::setActiveModifier(ModifierKey key)
{
    activeModifier_ = key;
    if (eventTap_)
        eventTap_->setTrigger(triggerKeys());
}

platform::TriggerKeys KeyboardMonitor::triggerKeys(ModifierKey key)
{
    return {modifierkey::flagMask(key), modifierkey::leftKeyCode(key), modifierkey::rightKeyCode(key)};
}

platform::TapFailure KeyboardMonitor::probe(ModifierKey key)
{
    // Our own grabs would make the running trigger look taken.
    if (isEnabled.get() && key == activeModifier_)
        return {};
    return keyboard_.probeTrigger(triggerKeys(key));
}

void KeyboardMonitor::start()
{
    if (isEnabled.get())
        return;
    if (!keyboard_.isProcessTrusted(true))
        platform::logLine("[Quorvex] Accessibility not trusted \u2013 tap may fail");

    // A tap kept through a refused trigger is replaced, not reused: Start
    // asks the server again from the beginning.
    discardTap();

    auto self = liveness_.weak(this);
    platform::TapFailure failure;
    auto tap = keyboard_.createEventTap(
        triggerKeys(),
        [self](std::uint32_t type, const platform::KeyEvent& e) {
            // A stray delivery after the monitor is gone passes untouched.
            auto* monitor = self.lock();
            if (!monitor)
                return TapResult::pass;
            return monitor->tapCallback(type, e);
        },
        failure);
    if (!tap) {
        platform::logLine("[Quorvex] Failed to create event tap \u2013 accessibility permission missing or needs re-grant");
        reportFailure(failure);
        return;
    }
    eventTap_ = std::move(tap);
    eventTap_->setFailureHandler([self](const platform::TapFailure& why) {
        if (auto* monitor = self.lock())
            monitor->tapFailed(why);
    });
    runLoopSource_ = eventTap_->createSource();
    runLoopSource_->addToMainLoop();
    // A trigger taken since the tap was made is reported by tapFailed().
    eventTap_->setEnabled(true);
    if (eventTap_->failure())
        return;
    tapFailure = platform::TapFailure{};
    isEnabled = true;
    platform::logLine("[Quorvex] Event tap active");
}

void KeyboardMonitor::discardTap()
{
    if (!eventTap_)
        return;
    eventTap_->setEnabled(false);
    if (runLoopSource_)
        runLoopSource_->removeFromMainLoop();
    runLoopSource_.reset();
    eventTap_.reset();
}

void KeyboardMonitor::reportFailure(const platform::TapFailure& failure)
{
    tapFailure = failure;
    if (failure)
        platform::logLine("[Quorvex] Event tap inactive \u2013 " + tapfailure::describe(failure, activeModifier_));
}

void KeyboardMonitor::tapFailed(const platform::TapFailure& failure)
{
    if (!failure) {
        // The keys are ours again (a free modifier was chosen).
        tapFailure = platform::TapFailure{};
        if (!isEnabled.get()) {
            isEnabled = true;
            platform::logLine("[Quorvex] Event tap active");
        }
        return;
    }
    // The tap has let go of every key: a session in progress is over, and
    // whoever shows it must hear so.
    const bool wasActive = switcherActive();
    setSession(SessionState::idle);
    if (wasActive)
        post(&KeyboardMonitor::onEscape);
    if (isEnabled.get())
        isEnabled = false;
    reportFailure(failure);
}

void KeyboardMonitor::stop()
{
    if (!isEnabled.get()) {
        // A tap kept only to hear when its trigger is free again.
        if (!eventTap_)
            return;
        discardTap();
        tapFailure = platform::TapFailure{};
        return;
    }
    discardTap();
    isEnabled = false;
    setSession(SessionState::idle);
    platform::logLine("[Quorvex] Event tap stopped");
}

void KeyboardMonitor::endSession()
{
    if (switcherActive())
        setSession(SessionState::idle);
}

TapResult KeyboardMonitor::tapCallback(std::uint32_t type, const platform::KeyEvent& e)
{
    if (type == event::tapDisabledByTimeout || type == event::tapDisabledByUserInput) {
        reenableTap();
        return TapResult::pass;
    }
    return handleEvent(type, e);
}

void KeyboardMonitor::setSession(SessionState state)
{
    if (session.get() == state)
        return;
    const bool wasActive = switcherActive();
    session = state;
    // The grab follows the session; the tap may be gone (stop()).
    if (eventTap_ && switcherActive() != wasActive)
        eventTap_->setSessionActive(switcherActive());
}

void KeyboardMonitor::reenableTap()
{
    auto self = liveness_.weak(this);
    mainQueue_.async([self] {
        auto* monitor = self.lock();
        if (!monitor || !monitor->eventTap_)
            return;
        monitor->eventTap_->setEnabled(true);
        platform::logLine("[Quorvex] Re-enabled event tap after system disabled it");
    });
}

void KeyboardMonitor::post(Callback KeyboardMonitor::*callback)
{
    // Which callback is decided now; its current value is read when it runs.
    auto self = liveness_.weak(this);
    mainQueue_.async([self, callback] {
        auto* monitor = self.lock();
        if (!monitor)
            return;
        if (auto fn = monitor->*callback)
            fn();
    });
}

TapResult KeyboardMonitor::handleEvent(std::uint32_t type, const platform::KeyEvent& e)
{
    if (type == event::sessionCancelled) {
        if (!switcherActive())
            return TapResult::pass;
        setSession(SessionState::idle);
        post(&KeyboardMonitor::onEscape);
        return TapResult::pass;
    }
    if (type == event::flagsChanged)
        return handleModifier(e);
    if (type != event::keyDown)
        return TapResult::pass;
    if (e.keyCode == event::keyTab)
        return handleTab(e);
    if (e.keyCode != event::keyEscape || !switcherActive())
        return TapResult::pass;
    setSession(SessionState::idle);
    post(&KeyboardMonitor::onEscape);
    return TapResult::consume;
}

TapResult KeyboardMonitor::handleTab(const platform::KeyEvent& e)
{
    const std::uint64_t mask = modifierkey::flagMask(gestureModifier());
    if ((e.flags & mask) != mask)
        return TapResult::pass;
    const bool shift = (e.flags & event::flagShift) != 0;
    if (switcherActive()) {
        post(shift ? &KeyboardMonitor::onShiftTabWhileModifier : &KeyboardMonitor::onTabWhileModifier);
        return TapResult::consume;
    }
    sessionModifier_ = activeModifier_;
    setSession(SessionState::active);
    post(shift ? &KeyboardMonitor::onModifierShiftTab : &KeyboardMonitor::onModifierTab);
    return TapResult::consume;
}

TapResult KeyboardMonitor::handleModifier(const platform::KeyEvent& e)
{
    const ModifierKey key = gestureModifier();
    if (e.keyCode != modifierkey::leftKeyCode(key) && e.keyCode != modifierkey::rightKeyCode(key))
        return TapResult::pass;
    const std::uint64_t mask = modifierkey::flagMask(key);
    if ((e.flags & mask) == mask) {
        if (session.get() == SessionState::idle)
            setSession(SessionState::armed);
        return TapResult::pass;
    }
    const bool wasActive = switcherActive();
    setSession(SessionState::idle);
    if (wasActive)
        post(&KeyboardMonitor::onModifierRelease);
    return TapResult::pass;
}
