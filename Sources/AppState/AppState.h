// The one coordinator: a switching session from the keyboard callbacks to
// the window catalogue and the panel, plus the settings and permissions.
#pragma once

#include "Sources/AppState/PanelController.h"
#include "Sources/KeyboardMonitor/KeyboardMonitor.h"
#include "Sources/WindowManager/WindowManager.h"
#include "platform/Desktop.h"
#include "platform/Observable.h"
#include "platform/Permissions.h"
#include "platform/WeakRef.h"

#include <memory>
#include <string>
#include <vector>

class AppState : public platform::ObservableObject {
public:
    explicit AppState(const platform::Desktop& desktop);

    platform::Published<bool> isSwitcherVisible{*this, false};
    platform::Published<bool> hasAccessibilityPermission{*this, false};
    platform::Published<bool> hasScreenCapturePermission{*this, false};
    // What the last check found missing behind each flag; none while it is true.
    platform::KeyboardAccessProblem keyboardAccessProblem() const { return keyboardAccessProblem_; }
    platform::PictureAccessProblem pictureAccessProblem() const { return pictureAccessProblem_; }

    // Persisted: every assignment writes through, also of the same value.
    bool includeOtherSpaces() const { return includeOtherSpaces_.get(); }
    bool includeOtherScreens() const { return includeOtherScreens_.get(); }
    ModifierKey modifierKey() const { return modifierKey_.get(); }
    void setIncludeOtherSpaces(bool value);
    void setIncludeOtherScreens(bool value);
    void setModifierKey(ModifierKey value);
    platform::Published<bool>& includeOtherSpacesProperty() { return includeOtherSpaces_; }
    platform::Published<bool>& includeOtherScreensProperty() { return includeOtherScreens_; }
    platform::Published<ModifierKey>& modifierKeyProperty() { return modifierKey_; }
    // Why the settings last written did not reach the disk (the cause and
    // the file); empty once a write succeeds. Each setting's did-set
    // observers added after construction run after its write.
    std::string settingsWriteFailure() const { return desktop_.settings.writeFailure(); }

    WindowManager& windowManager() { return windowManager_; }
    KeyboardMonitor& keyboardMonitor() { return keyboardMonitor_; }

    // Held without ownership; a destroyed controller is simply skipped.
    std::weak_ptr<PanelController> panelController;

    // For callbacks that must do nothing once this object is gone.
    platform::WeakRef<AppState> weakRef() { return liveness_.weak(this); }

    void checkPermissions();
    void requestPermissions();
    void showSwitcher(bool selectPrevious);
    void hideSwitcher();
    void confirmSelection();
    // A card was clicked: confirms, and ends the session the click ended.
    void confirmClick();
    void startMonitoring();
    void stopMonitoring();

private:
    void setupKeyboardCallbacks();
    void installWriteThrough();

    // Declared in the order of construction: the catalogue and the monitor
    // first, then the settings, loaded straight into their properties so that
    // loading runs none of the write-through below.
    platform::Desktop desktop_;
    WindowManager windowManager_;
    KeyboardMonitor keyboardMonitor_;
    platform::Published<bool> includeOtherSpaces_;
    platform::Published<bool> includeOtherScreens_;
    platform::Published<ModifierKey> modifierKey_;
    // Nothing is known missing before the first check; the flags say false.
    platform::KeyboardAccessProblem keyboardAccessProblem_ = platform::KeyboardAccessProblem::none;
    platform::PictureAccessProblem pictureAccessProblem_ = platform::PictureAccessProblem::none;
    // Writes every later assignment through, whoever makes it.
    std::vector<platform::Subscription> writeThrough_;
    platform::Liveness liveness_;
};
