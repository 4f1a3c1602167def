// The session controller: keyboard callbacks to catalogue and panel, and the
// settings and permission flags behind the settings window.
#include "Sources/AppState/AppState.h"

#include "Sources/AppState/Preferences.h"
#include "platform/Log.h"

#include <cstdint>
#include <string>

AppState::AppState(const platform::Desktop& desktop)
    : desktop_(desktop)
    , windowManager_(desktop)
    , keyboardMonitor_(desktop.mainQueue, desktop.keyboard)
    , includeOtherSpaces_(*this, preferences::loadInclusion(desktop.settings, preferences::includeOtherSpacesKey))
    , includeOtherScreens_(*this, preferences::loadInclusion(desktop.settings, preferences::includeOtherScreensKey))
    // A modifier that cannot be read falls back to Command and leaves the
    // stored text alone until the user picks one.
    , modifierKey_(*this, preferences::modifierKeyValue(desktop.settings.object(preferences::modifierKeyKey)))
{
    keyboardMonitor_.setActiveModifier(modifierKey_.get());
    installWriteThrough();
    setupKeyboardCallbacks();
    checkPermissions();
}

void AppState::installWriteThrough()
{
    // Did-set runs once the value is stored, for every assignment including
    // one of the same value, and only after construction.
    writeThrough_.push_back(includeOtherSpaces_.onDidSet([this](const bool& value) {
        desktop_.settings.setValue(preferences::includeOtherSpacesKey, value);
    }));
    writeThrough_.push_back(includeOtherScreens_.onDidSet([this](const bool& value) {
        desktop_.settings.setValue(preferences::includeOtherScreensKey, value);
    }));
    writeThrough_.push_back(modifierKey_.onDidSet([this](const ModifierKey& key) {
        desktop_.settings.setValue(preferences::modifierKeyKey, std::string(modifierkey::rawValue(key)));
        keyboardMonitor_.setActiveModifier(key);
    }));
}

void AppState::setIncludeOtherSpaces(bool value)
{
    includeOtherSpaces_ = value;
}

void AppState::setIncludeOtherScreens(bool value)
{
    includeOtherScreens_ = value;
}

void AppState::setModifierKey(ModifierKey value)
{
    modifierKey_ = value;
}

void AppState::setupKeyboardCallbacks()
{
    const auto self = liveness_.weak(this);
    keyboardMonitor_.onModifierTab = [self] {
        if (auto* state = self.lock())
            state->showSwitcher(false);
    };
    keyboardMonitor_.onModifierShiftTab = [self] {
        if (auto* state = self.lock())
            state->showSwitcher(true);
    };
    keyboardMonitor_.onTabWhileModifier = [self] {
        if (auto* state = self.lock())
            state->windowManager_.selectNext();
    };
    keyboardMonitor_.onShiftTabWhileModifier = [self] {
        if (auto* state = self.lock())
            state->windowManager_.selectPrevious();
    };
    keyboardMonitor_.onModifierRelease = [self] {
        if (auto* state = self.lock())
            state->confirmSelection();
    };
    keyboardMonitor_.onEscape = [self] {
        if (auto* state = self.lock())
            state->hideSwitcher();
    };
}

void AppState::checkPermissions()
{
    // Each cause is in place before its flag is announced, so whoever
    // follows a flag reads the cause of the same check.
    const bool trusted = desktop_.permissions.isAccessibilityTrusted(false);
    keyboardAccessProblem_ = trusted ? platform::KeyboardAccessProblem::none
                                     : desktop_.permissions.keyboardAccessProblem();
    hasAccessibilityPermission = trusted;
    const bool pictures = desktop_.permissions.preflightScreenCaptureAccess();
    pictureAccessProblem_ = pictures ? platform::PictureAccessProblem::none
                                     : desktop_.permissions.pictureAccessProblem();
    hasScreenCapturePermission = pictures;
}

void AppState::requestPermissions()
{
    desktop_.permissions.isAccessibilityTrusted(true);
    desktop_.permissions.requestScreenCaptureAccess();
    // Held weakly: a re-check that outlives its AppState has nothing to update.
    const auto self = liveness_.weak(this);
    desktop_.mainQueue.asyncAfter(1.0, [self] {
        if (auto* state = self.lock())
            state->checkPermissions();
    });
}

void AppState::showSwitcher(bool selectPrevious)
{
    windowManager_.refreshWindows(includeOtherSpaces(), includeOtherScreens());
    const auto count = static_cast<std::int64_t>(windowManager_.windows.get().size());
    if (count == 0) {
        platform::logLine("\u26A0\uFE0F No windows found!");
        return;
    }
    windowManager_.selectedIndex = count >= 2 ? 1 : 0;
    if (selectPrevious && count >= 2)
        windowManager_.selectedIndex = count - 1;
    platform::logLine("\u2705 Setting isSwitcherVisible = true");
    isSwitcherVisible = true;
}

void AppState::hideSwitcher()
{
    isSwitcherVisible = false;
}

void AppState::confirmClick()
{
    // A click on a card confirms while the modifier is still held: the
    // session is over all the same, and the keyboard goes back now rather
    // than whenever the overlay happens to lose it. Only the click does
    // this: a release's confirmation may run after the next session began.
    keyboardMonitor_.endSession();
    confirmSelection();
}

void AppState::confirmSelection()
{
    if (isSwitcherVisible.get() && !windowManager_.windows.get().empty()) {
        // Off the screen before the chosen window comes forward.
        if (auto panel = panelController.lock())
            panel->hidePanel();
        isSwitcherVisible = false;
        windowManager_.activateSelectedWindow();
        return;
    }
    hideSwitcher();
}

void AppState::startMonitoring()
{
    keyboardMonitor_.start();
}

void AppState::stopMonitoring()
{
    keyboardMonitor_.stop();
}
