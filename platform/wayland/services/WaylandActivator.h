// Activating a toplevel, confirmed by its activated state: asked again only
// while the focus has not gone anywhere else by choice (still where it was,
// or on nothing); once the user or another program moves it, it stops.
#pragma once

#include "platform/Signal.h"
#include "platform/wayland/services/ActivationClaim.h"

#include <QTimer>

#include <chrono>
#include <cstdint>

namespace platform::wayland {

class WaylandConnection;

class WaylandActivator {
public:
    // A request is checked this long after it was sent, and again after each repeat.
    static constexpr int kFirstCheckMs = 50;
    static constexpr int kSecondCheckMs = 200;
    static constexpr int kMaxRequests = 3;

    explicit WaylandActivator(WaylandConnection& conn);

    // False when the toplevel is gone. Sends at once and returns; the rest
    // follows from the event loop, never blocking.
    bool activate(std::uint32_t id, std::int32_t ownerPID);
    // Whether a window of `pid` was just asked to come forward.
    bool recentlyActivated(std::int32_t pid) const;
    // Whether the last activation is still being carried through.
    bool busy() const { return busy_; }
    // Requests sent for the last activation (for tests).
    int requests() const { return requests_; }

private:
    void onChange();
    void onTimer();
    void finish();

    WaylandConnection& conn_;
    QTimer timer_;
    ActivationClaim claim_;
    platform::Subscription changes_;
    bool busy_ = false;
    int requests_ = 0;
    std::int32_t lastPID_ = 0;
    std::chrono::steady_clock::time_point lastAt_{};
};

} // namespace platform::wayland
