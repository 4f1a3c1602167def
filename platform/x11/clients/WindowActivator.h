// Raising a client through the window manager, confirmed: to its desktop
// first when it lies on another (waiting until the window manager reports
// the switch), then the EWMH activation request a pager would send. It asks
// again only while the focus has not gone anywhere else by choice: still
// where it was, on nothing, or on the window manager's own refocus of the
// workspace just shown. Once the user or another program moves the focus,
// it stops.
#pragma once

#include "platform/x11/clients/FocusClaim.h"

#include <xcb/xcb.h>

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace platform::x11 {

class X11Connection;

class WindowActivator {
public:
    // A request is checked this long after it was sent, and once more after
    // the window manager has had time for a late refocus.
    static constexpr int kFirstCheckMs = 50;
    static constexpr int kSecondCheckMs = 200;
    // How long a desktop switch may take before the activation goes anyway.
    static constexpr int kDesktopSwitchMs = 300;
    static constexpr int kMaxRequests = 3;

    // The window used last on a desktop (or none): the one the window
    // manager will likely focus when it shows that desktop.
    using LastUsedOn = std::function<xcb_window_t(std::uint32_t desktop)>;

    explicit WindowActivator(X11Connection& conn);

    void setLastUsedOn(LastUsedOn lastUsedOn) { lastUsedOn_ = std::move(lastUsedOn); }

    // False when the window does not exist. Sends what it can at once and
    // returns; the rest follows from the event loop, never blocking.
    bool activate(xcb_window_t window, std::int32_t ownerPID);

    // Whether a window of `pid` was just asked to come forward, so that the
    // process needs no second request.
    bool recentlyActivated(std::int32_t pid) const;
    // Whether the last activation is still being carried through.
    bool busy() const { return stage_ != Stage::idle; }

private:
    enum class Stage { idle, awaitingDesktop, confirming };

    // The answers to one look at the focus, asked when the active window changed.
    struct PendingSample {
        xcb_get_property_cookie_t active;
        xcb_get_input_focus_cookie_t focus;
    };

    void send(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2);
    void onEvent(const xcb_generic_event_t& event);
    void onTimer();
    void checkDesktop(bool timedOut);
    void requestActivation(xcb_timestamp_t time);
    void askSample();
    void collectSamples();
    FocusSample sampleFrom(PendingSample pending);
    void checkFocus();
    void finish();

    X11Connection& conn_;
    QTimer timer_;
    LastUsedOn lastUsedOn_;
    Stage stage_ = Stage::idle;
    FocusClaim claim_;
    std::deque<PendingSample> samples_;
    bool samplesQueued_ = false;
    xcb_window_t target_ = XCB_WINDOW_NONE;
    std::uint32_t targetDesktop_ = 0;
    xcb_window_t previouslyActive_ = XCB_WINDOW_NONE;
    int requests_ = 0;
    bool confirmedOnce_ = false;
    bool desktopCheckQueued_ = false;
    std::int32_t lastPID_ = 0;
    std::chrono::steady_clock::time_point lastAt_{};
};

} // namespace platform::x11
