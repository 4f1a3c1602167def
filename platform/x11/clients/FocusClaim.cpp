// The rules that keep an activation from taking the focus back from the user.
#include "platform/x11/clients/FocusClaim.h"

namespace platform::x11 {

void FocusClaim::begin(xcb_window_t target, xcb_window_t activeBefore, bool takesFocus)
{
    target_ = target;
    before_ = activeBefore;
    takesFocus_ = takesFocus;
    reached_ = false;
    learningRefocus_ = false;
    refocus_.clear();
}

void FocusClaim::showingWorkspace(xcb_window_t lastUsedThere)
{
    learningRefocus_ = true;
    if (lastUsedThere != XCB_WINDOW_NONE && lastUsedThere != target_)
        refocus_.insert(lastUsedThere);
}

bool FocusClaim::knows(xcb_window_t window) const
{
    return window == target_ || window == before_ || refocus_.contains(window);
}

xcb_window_t FocusClaim::knownIn(const std::vector<xcb_window_t>& path) const
{
    for (xcb_window_t w : path) {
        if (w != XCB_WINDOW_NONE && knows(w))
            return w;
    }
    return XCB_WINDOW_NONE;
}

FocusClaim::Holder FocusClaim::holderOf(xcb_window_t window) const
{
    if (window == target_)
        return Holder::settling;
    // Checked before `before_`: a window on every workspace may be both.
    if (refocus_.contains(window))
        return Holder::refocus;
    return window == before_ ? Holder::before : Holder::other;
}

FocusClaim::Holder FocusClaim::classify(const FocusSample& sample) const
{
    const bool focusNowhere = sample.focusPath.empty();
    const xcb_window_t focusOwner = knownIn(sample.focusPath);
    if (sample.active == target_) {
        if (!takesFocus_ || focusOwner == target_)
            return Holder::target;
        if (focusNowhere)
            return Holder::nothing;
        // The window manager names the target while the keyboard is still
        // elsewhere: where it is says who is acting.
        return focusOwner != XCB_WINDOW_NONE ? holderOf(focusOwner) : Holder::settling;
    }
    // The keyboard is there already; the window manager's word follows.
    if (takesFocus_ && focusOwner == target_)
        return Holder::settling;
    if (sample.active == XCB_WINDOW_NONE) {
        // The property reads none for a moment at every change; a focus on
        // a window of no one known is the window manager's own (openbox
        // focuses a hidden window of its own when nothing is focused).
        return focusOwner != XCB_WINDOW_NONE ? holderOf(focusOwner) : Holder::nothing;
    }
    return holderOf(sample.active);
}

FocusClaim::Holder FocusClaim::see(const FocusSample& sample)
{
    Holder holder = classify(sample);
    if (holder == Holder::target) {
        reached_ = true;
        learningRefocus_ = false;
    } else if (learningRefocus_ && sample.active != XCB_WINDOW_NONE && sample.active != target_
               && sample.active != before_) {
        // Between the switch and the request's effect, a window that takes
        // the focus is the one the window manager (or the window itself, as
        // its workspace is shown) chose for the workspace.
        refocus_.insert(sample.active);
        holder = classify(sample);
    }
    return holder;
}

bool FocusClaim::takenByOthers(Holder holder) const
{
    return holder == Holder::other || (holder == Holder::before && reached_);
}

bool FocusClaim::worthAskingAgain(Holder holder) const
{
    switch (holder) {
    case Holder::settling:
    case Holder::nothing:
    case Holder::refocus:
        return true;
    case Holder::before:
        // Still where it was: the request has not been carried out yet.
        return !reached_;
    case Holder::target:
    case Holder::other:
        return false;
    }
    return false;
}

} // namespace platform::x11
