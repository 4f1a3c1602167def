// Builds the "Quorvex Settings" window around a new SettingsView for one AppState.
#pragma once

#include <functional>
#include <memory>

class AppState;
class QQmlEngine;
class QQuickWindow;

// A new, hidden window, 420 by 600 and fixed in size, titled and closable,
// with Quorvex's icon, centred on the primary screen; an ordinary window, not
// kept above others. Its
// SettingsView observes `appState`, which must outlive the window. Closing
// the window only hides it; destroying it ends the view and its bridge.
// Returns null (with Qt's warning printed) if the QML cannot be loaded.
// `openHelp` is what the permission rows' button opens besides asking
// again; the start-at-login switch works on the user's XDG autostart folder.
std::unique_ptr<QQuickWindow> createSettingsWindow(AppState& appState, QQmlEngine& engine,
                                                   std::function<void()> openHelp = {});
