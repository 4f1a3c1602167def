// Puts the switcher panel on screen and takes it off as the session goes.
#pragma once

#include "Sources/AppState/AppState.h"
#include "Sources/AppState/PanelController.h"
#include "platform/MainQueue.h"
#include "platform/Signal.h"
#include "platform/WeakRef.h"

#include <memory>
#include <vector>

// Every assignment of isSwitcherVisible, and every end of a keyboard session,
// is answered one main-queue turn later with the state as it is then, never
// with the value that was assigned: a gesture flicked faster than the queue
// turns (the modifier up before the panel was built) must not bring a panel
// up over the window it just raised. The panel is wanted while the switcher
// is visible and the keyboard session that opened it is still running.
class PanelLink {
public:
    PanelLink(platform::MainQueue& mainQueue, AppState& appState, std::weak_ptr<PanelController> panel);

    bool panelWanted() const;

private:
    void follow(bool mayShow);

    platform::MainQueue& mainQueue_;
    AppState& appState_;
    std::weak_ptr<PanelController> panel_;
    bool wasActive_ = false;
    std::vector<platform::Subscription> subscriptions_;
    platform::Liveness liveness_;
};
