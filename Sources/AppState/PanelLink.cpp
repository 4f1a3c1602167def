// The panel following the switcher-visible flag and the keyboard session.
#include "Sources/AppState/PanelLink.h"

PanelLink::PanelLink(platform::MainQueue& mainQueue, AppState& appState, std::weak_ptr<PanelController> panel)
    : mainQueue_(mainQueue), appState_(appState), panel_(std::move(panel))
{
    const auto self = liveness_.weak(this);
    subscriptions_.push_back(appState_.isSwitcherVisible.subscribe([this, self](const bool&) {
        // Always a later turn: never inside the assignment that produced it.
        mainQueue_.async([self] {
            if (auto* link = self.lock())
                link->follow(true);
        });
    }));
    subscriptions_.push_back(appState_.keyboardMonitor().session.subscribe([this, self](const SessionState& state) {
        // A session that ends without a release or Escape reaching AppState
        // (the tap stopped under it) takes the panel with it. Only ever a
        // hide: showing is the flag's business.
        const bool ended = wasActive_ && state != SessionState::active;
        wasActive_ = state == SessionState::active;
        if (!ended)
            return;
        mainQueue_.async([self] {
            if (auto* link = self.lock())
                link->follow(false);
        });
    }));
}

bool PanelLink::panelWanted() const
{
    return appState_.isSwitcherVisible.get() && appState_.keyboardMonitor().switcherActive();
}

void PanelLink::follow(bool mayShow)
{
    auto panel = panel_.lock();
    if (!panel)
        return;
    if (!panelWanted())
        panel->hidePanel();
    else if (mayShow)
        panel->showPanel(appState_);
}
