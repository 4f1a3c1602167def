// Who holds the focus while an activation is being carried through, and
// whether asking the window manager again would finish the user's choice or
// fight the user over a window they have just moved to.
#pragma once

#include <xcb/xcb.h>

#include <unordered_set>
#include <vector>

namespace platform::x11 {

// One look at the focus.
struct FocusSample {
    // _NET_ACTIVE_WINDOW.
    xcb_window_t active = XCB_WINDOW_NONE;
    // The input focus and its ancestors, nearest first, ending at the first
    // window the claim knows (FocusClaim::knows); empty when the focus is on
    // nothing (None, PointerRoot or the root).
    std::vector<xcb_window_t> focusPath;
};

class FocusClaim {
public:
    enum class Holder {
        target,   // the window asked for, active and focused
        settling, // half-way there: the window manager has moved one of the two
        nothing,  // no window
        before,   // the window that was active before the request
        refocus,  // the window manager's own refocus of the workspace just shown
        other,    // anyone else: the user or another program chose it
    };

    // A new request for `target`; `activeBefore` held the focus until now.
    // A window that never takes input (`takesFocus` false) counts as there
    // once it is active.
    void begin(xcb_window_t target, xcb_window_t activeBefore, bool takesFocus);
    // The workspace of the target is about to be shown. The window the
    // window manager will likely focus there (the one used last on it) is
    // its refocus; so is any window that takes the focus from now until the
    // target first holds it.
    void showingWorkspace(xcb_window_t lastUsedThere);

    // Classifies the sample and learns from it.
    Holder see(const FocusSample& sample);
    // Whether the focus went where someone else wanted it: the request is over.
    bool takenByOthers(Holder holder) const;
    // Whether asking again carries out the request rather than undoing a choice.
    bool worthAskingAgain(Holder holder) const;
    // Whether the target has held the focus since begin().
    bool reached() const { return reached_; }
    // Whether a walk up from the focus can stop at `window`.
    bool knows(xcb_window_t window) const;

private:
    Holder classify(const FocusSample& sample) const;
    Holder holderOf(xcb_window_t window) const;
    xcb_window_t knownIn(const std::vector<xcb_window_t>& path) const;

    xcb_window_t target_ = XCB_WINDOW_NONE;
    xcb_window_t before_ = XCB_WINDOW_NONE;
    bool takesFocus_ = true;
    bool reached_ = false;
    bool learningRefocus_ = false;
    std::unordered_set<xcb_window_t> refocus_;
};

} // namespace platform::x11
