// Watches an X display from outside the programs under test: new
// override-redirect windows and the damage drawn into them, the active
// window, and keys sent through XTEST, each with the moment it was seen.
#pragma once

#include <xcb/xcb.h>
#include <xcb/damage.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QRegion>

namespace bench {

using Clock = std::chrono::steady_clock;
using Moment = Clock::time_point;

double millisecondsBetween(Moment from, Moment to);

class ScreenProbe {
public:
    explicit ScreenProbe(const std::string& display);
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    xcb_connection_t* connection() const { return conn_; }
    xcb_window_t root() const { return root_; }

    // XTEST; each returns the moment the request left for the server.
    Moment keyDown(xcb_keycode_t key);
    Moment keyUp(xcb_keycode_t key);
    // Asks the window manager to activate `window` as a pager would
    // (_NET_ACTIVE_WINDOW, source 2); returns the moment the request left.
    Moment requestActivation(xcb_window_t window);

    // A window drawn to the screen for the first time: an override-redirect
    // child of the root created after `since`, mapped, whose WM_CLASS
    // instance is `instance` (any when empty), once damage has covered most
    // of it. Returns the window and the moment of that damage.
    struct Frame {
        xcb_window_t window = XCB_WINDOW_NONE;
        Moment at;
        // Damage was watched from before the window was mapped: the frame
        // cannot have been missed.
        bool watchedFromCreation = false;
    };
    std::optional<Frame> waitForFirstFrame(const std::string& instance, Moment since,
                                           std::chrono::milliseconds timeout);
    // The first damage to `window` after `since`.
    std::optional<Moment> waitForDamage(xcb_window_t window, Moment since, std::chrono::milliseconds timeout);
    // Until `window` had no damage for `quiet` (false: still drawing at the timeout).
    bool waitForQuiet(xcb_window_t window, std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);
    // Until `window` is unmapped or destroyed.
    bool waitForGone(xcb_window_t window, std::chrono::milliseconds timeout);
    // The first moment after `since` at which _NET_ACTIVE_WINDOW named `window`.
    std::optional<Moment> waitForActive(xcb_window_t window, Moment since, std::chrono::milliseconds timeout);

    // Handles every event that has arrived, waiting up to `wait` for one.
    void pump(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    // The managed clients, front-most first (_NET_CLIENT_LIST_STACKING reversed).
    std::vector<xcb_window_t> stackingFrontFirst();
    std::uint32_t currentDesktop();
    // The clients in the order a switcher lists them: those shown on the
    // current desktop, then the rest (other desktops, minimized), each
    // group front-most first.
    std::vector<xcb_window_t> switcherOrder();

private:
    struct Watched {
        Moment created;
        std::optional<Moment> mapped;
        bool gone = false;
        bool overrideRedirect = false;
        xcb_damage_damage_t damage = 0;
        std::uint32_t damageSequence = 0;
        bool mappedBeforeDamage = false;
        QRect bounds;
        QRegion covered;
        std::optional<Moment> fullyCovered;
        std::vector<Moment> damages;
        std::optional<std::string> instance;
    };

    void handle(const xcb_generic_event_t& event, Moment at);
    const std::string& instanceOf(xcb_window_t window, Watched& w);
    xcb_atom_t atom(const char* name);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::uint8_t damageEvent_ = 0;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    std::map<xcb_window_t, Watched> windows_;
    std::vector<std::pair<Moment, xcb_window_t>> activeHistory_;
};

} // namespace bench
