// What the session controller needs of the switcher panel, so that the core
// does not depend on the views.
#pragma once

class AppState;

class PanelController {
public:
    virtual ~PanelController() = default;

    // A new panel for the current list, replacing any shown one.
    virtual void showPanel(AppState& appState) = 0;
    // Removes the panel at once; harmless when none is shown.
    virtual void hidePanel() = 0;
};
