// One switching gesture typed through XTEST and timed from outside, the
// same gesture as a burst of keys, and the peer's key binding.
#pragma once

#include "bench/ScreenProbe.h"

#include <optional>
#include <string>

namespace bench {

struct Keys {
    xcb_keycode_t modifier = 0;
    xcb_keycode_t tab = 0;
    xcb_keycode_t escape = 0;
    xcb_keycode_t peerKey = 0;
};

struct GestureTimes {
    std::optional<double> keyToPanel;     // Tab press to the panel's first frame
    std::optional<double> tabToHighlight; // second Tab to the panel's next damage
    std::optional<double> releaseToFocus; // modifier release to the chosen window active
    bool frameWatchedFromCreation = false;
    Moment tabPressed;
};

// Modifier down, Tab, wait for the panel, Tab, wait for the repaint,
// release: the third window of the switcher's order must become active.
GestureTimes runGesture(ScreenProbe& probe, const Keys& keys, const std::string& panelInstance);

// Modifier down, `tabs` Tabs and the release sent at once, while the panel
// is still coming up: true when the window `tabs` places on in the
// switcher's order became active, so no key was lost.
bool runBurst(ScreenProbe& probe, const Keys& keys, int tabs);

// The window manager alone: a pager's activation request for the window
// the gesture would choose, to that window active. No switcher can focus a
// window sooner than this.
std::optional<double> runDirectActivation(ScreenProbe& probe);

// The peer's key binding (modifier + peer key, bound in the window manager)
// to its window's first frame; the peer is then dismissed with Escape.
std::optional<double> runPeer(ScreenProbe& probe, const Keys& keys, const std::string& peerInstance);

} // namespace bench
