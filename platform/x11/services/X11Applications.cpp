// Activation policy, icons and front-process requests for X11 processes.
#include "platform/x11/services/X11Applications.h"

#include "platform/x11/clients/ClientScanner.h"
#include "platform/x11/clients/IconReader.h"
#include "platform/xdg/ProcFs.h"
#include "platform/x11/clients/WindowActivator.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <unistd.h>

namespace platform::x11 {

namespace {

// A window without a declared type counts like a normal one, unless it asks to be left off the
// taskbar.
bool ordinary(const ClientRecord& r)
{
    return (r.type == WindowType::normal || r.type == WindowType::untyped) && !r.skipTaskbar;
}

} // namespace

X11Applications::X11Applications(X11Connection& conn, ClientScanner& scanner, IconReader& icons,
                                 WindowActivator& activator)
    : conn_(conn), scanner_(scanner), icons_(icons), activator_(activator)
{
}

// Groups the latest scan's windows by process and keeps the result until the snapshot serial
// changes. The returned pointer is good only until a later call meets a new serial and clears the
// map; null means the process owns no listed window.
const X11Applications::Owned* X11Applications::ownedBy(std::int32_t pid)
{
    const ClientSnapshot& snapshot = scanner_.latest();
    if (ownedSerial_ != snapshot.serial) {
        owned_.clear();
        // Quorvex lists windows; it never is one of the applications it lists.
        const auto self = static_cast<std::int32_t>(::getpid());
        for (const ClientRecord& r : snapshot.frontFirst) {
            // A window with no known process can't be credited to anyone.
            if (!r.pid)
                continue;
            Owned& o = owned_[*r.pid];
            // Both flags only ever turn on: a process with one dialog and one normal window is
            // regular in whichever order they come.
            o.regular = o.regular || (ordinary(r) && *r.pid != self);
            o.alive = o.alive || r.pidFromServer;
            o.windowsFrontFirst.push_back(r.window);
        }
        ownedSerial_ = snapshot.serial;
    }
    auto it = owned_.find(pid);
    return it == owned_.end() ? nullptr : &it->second;
}

std::optional<platform::ActivationPolicy> X11Applications::activationPolicy(std::int32_t pid)
{
    // Without a display there are no windows to judge by, so a living process is reported as
    // accessory.
    if (!conn_.ok())
        return xdg::processExists(pid) ? std::optional(platform::ActivationPolicy::accessory) : std::nullopt;
    const Owned* owned = ownedBy(pid);
    // A pid merely found on a window doesn't prove life; unless the server vouches for it, /proc
    // decides.
    if (!(owned && owned->alive) && !xdg::processExists(pid))
        return std::nullopt;
    return owned && owned->regular ? platform::ActivationPolicy::regular : platform::ActivationPolicy::accessory;
}

std::optional<platform::RunningApplication> X11Applications::runningApplication(std::int32_t pid)
{
    const auto policy = activationPolicy(pid);
    if (!policy)
        return std::nullopt;
    platform::RunningApplication app;
    app.activationPolicy = *policy;
    // Without a connection or any listed window, the answer carries the policy alone and no icon.
    const Owned* owned = conn_.ok() ? ownedBy(pid) : nullptr;
    if (!owned)
        return app;
    // The front-most window that has an icon speaks for the process.
    for (std::uint32_t w : owned->windowsFrontFirst) {
        if ((app.icon = icons_.iconFor(w)))
            break;
    }
    return app;
}

int X11Applications::getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn)
{
    return xdg::processSerial(pid, psn);
}

// Finding nothing to raise still returns 0; only a process that no longer lives is an error. The
// options are ignored.
int X11Applications::setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t)
{
    const auto living = xdg::livingProcess(psn.value);
    if (!living)
        return platform::processNotFound;
    const std::int32_t pid = *living;
    // A raise just asked for already brings the process forward with the
    // chosen window; a second request would bring another window too.
    if (!conn_.ok() || activator_.recentlyActivated(pid))
        return 0;
    const ClientSnapshot& snapshot = scanner_.latest();
    const ClientRecord* front = nullptr;
    for (const ClientRecord& r : snapshot.frontFirst) {
        // Dialogs count here though not for the policy, so an accessory process showing only a
        // dialog can still come forward.
        if (r.pid == pid && (ordinary(r) || r.type == WindowType::dialog)) {
            front = &r;
            break;
        }
    }
    if (!front)
        return 0;
    xcb_connection_t* c = conn_.get();
    // Waiting for the reply below costs one round trip.
    conn_.roundTrips().count();
    const Property active(takeReply<xcb_get_property_reply_t>(
        c, xcb_get_property_reply,
        xcb_get_property(c, 0, conn_.root(), conn_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 0, 1)));
    std::uint32_t activeWindow = XCB_WINDOW_NONE;
    if (active.first(activeWindow)) {
        // Any window of the process being active is enough: if it owns A in front and B active, B
        // keeps the focus and A isn't raised.
        for (const ClientRecord& r : snapshot.frontFirst) {
            if (r.window == activeWindow && r.pid == pid)
                return 0;
        }
    }
    activator_.activate(front->window, pid);
    return 0;
}

} // namespace platform::x11
