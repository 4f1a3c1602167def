// Activation requests and their confirmation on the event loop.
#include "platform/wayland/services/WaylandActivator.h"

#include "platform/wayland/toplevels/WaylandConnection.h"

namespace platform::wayland {

// Sends an activation request, then follows it from two sides: the toplevels' changed signal and a
// single-shot timer. Both hand the current activated state to claim_ and call finish() once the
// target or somebody else holds the focus, but only the timer repeats a request. While busy_ is
// false, both handlers return at once.
WaylandActivator::WaylandActivator(WaylandConnection& conn) : conn_(conn)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { onTimer(); });
}

bool WaylandActivator::activate(std::uint32_t id, std::int32_t ownerPID)
{
    Toplevels& toplevels = conn_.toplevels();
    if (!conn_.ok() || !toplevels.byId(id))
        return false;
    // The focus is noted before the request goes out, so later states are compared with where it
    // was beforehand.
    claim_.begin(id, toplevels.activated());
    if (!conn_.activate(id))
        return false;
    busy_ = true;
    requests_ = 1;
    lastPID_ = ownerPID;
    lastAt_ = std::chrono::steady_clock::now();
    changes_ = toplevels.changed.connect([this] { onChange(); });
    timer_.start(kFirstCheckMs);
    return true;
}

bool WaylandActivator::recentlyActivated(std::int32_t pid) const
{
    return pid != 0 && pid == lastPID_ && std::chrono::steady_clock::now() - lastAt_ < std::chrono::seconds(1);
}

void WaylandActivator::onChange()
{
    if (!busy_)
        return;
    const auto holder = claim_.see(conn_.toplevels().activated());
    if (holder == ActivationClaim::Holder::target || claim_.takenByOthers(holder))
        finish();
}

void WaylandActivator::onTimer()
{
    if (!busy_)
        return;
    conn_.pump();
    // Pumping can run onChange(), which may already have finished this activation.
    if (!busy_)
        return;
    const auto holder = claim_.see(conn_.toplevels().activated());
    // With the limits in the header, checks come about 50, 250 and 450 ms after the first request;
    // the last finds requests_ at 3 and gives up.
    if (holder == ActivationClaim::Holder::target || claim_.takenByOthers(holder)
        || !claim_.worthAskingAgain(holder) || requests_ >= kMaxRequests || !conn_.activate(claim_.target())) {
        finish();
        return;
    }
    ++requests_;
    timer_.start(kSecondCheckMs);
}

void WaylandActivator::finish()
{
    busy_ = false;
    timer_.stop();
    // Safe inside the signal's own emission: it holds its slots until done.
    changes_.cancel();
}

} // namespace platform::wayland
