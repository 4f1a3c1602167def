// Activation policy, icons and front-process requests for the processes behind toplevels.
#include "platform/wayland/services/WaylandApplications.h"

#include "platform/wayland/services/WaylandActivator.h"
#include "platform/wayland/services/WindowSnapshots.h"
#include "platform/wayland/toplevels/WaylandConnection.h"
#include "platform/xdg/DesktopEntries.h"
#include "platform/xdg/IconName.h"
#include "platform/xdg/ProcFs.h"
#include "platform/xdg/ThemedIcons.h"

#include <QImage>

#include <unistd.h>


namespace platform::wayland {

WaylandApplications::WaylandApplications(WaylandConnection& conn, WindowSnapshots& snapshots,
                                         WaylandActivator& activator, xdg::DesktopEntries& entries,
                                         xdg::ThemedIcons& icons)
    : conn_(conn), snapshots_(snapshots), activator_(activator), entries_(entries), icons_(icons)
{
    changes_ = conn_.toplevels().changed.connect([this] { lookUpNewIcons(); });
    lookUpNewIcons();
}

void WaylandApplications::lookUpNewIcons()
{
    // The menu entries may have arrived since: each app_id is looked at again then.
    if (entries_.generation() != entriesGeneration_) {
        entriesGeneration_ = entries_.generation();
        lookedUp_.clear();
    }
    for (const Toplevel* t : conn_.toplevels().byUse([](const Toplevel&) { return 0; })) {
        if (t->appId.empty() || !lookedUp_.insert(t->appId).second)
            continue;
        for (const std::string& name : iconNames(t->appId)) {
            if (xdg::isIconName(name))
                icons_.lookup(name);
        }
    }
}

std::optional<platform::ActivationPolicy> WaylandApplications::activationPolicy(std::int32_t pid)
{
    // Toplevels whose process the places do not name share the pid 0: each
    // is still the user's window, reached by its own id.
    bool owns = false;
    if (conn_.ok()) {
        for (const WindowRow& row : snapshots_.latest().rows)
            owns = owns || row.pid == pid;
    }
    if (!owns)
        return xdg::processExists(pid) ? std::optional(platform::ActivationPolicy::accessory) : std::nullopt;
    // Quorvex lists windows; it never is one of the applications it lists.
    if (pid == static_cast<std::int32_t>(::getpid()))
        return platform::ActivationPolicy::accessory;
    return platform::ActivationPolicy::regular;
}

std::optional<platform::RunningApplication> WaylandApplications::runningApplication(std::int32_t pid)
{
    const auto policy = activationPolicy(pid);
    if (!policy)
        return std::nullopt;
    platform::RunningApplication app;
    app.activationPolicy = *policy;
    if (!conn_.ok())
        return app;
    // The front-most window with an icon speaks for the process.
    for (const WindowRow& row : snapshots_.latest().rows) {
        if (row.pid == pid && (app.icon = iconFor(row.toplevel.appId)))
            break;
    }
    return app;
}

std::vector<std::string> WaylandApplications::iconNames(const std::string& appId)
{
    std::vector<std::string> names;
    if (appId.empty())
        return names;
    if (const auto entry = entries_.find({appId, appId, appId}); entry && !entry->icon.empty())
        names.push_back(entry->icon);
    // Many programs name their icon as their app_id.
    names.push_back(appId);
    return names;
}

platform::ImageRef WaylandApplications::iconFor(const std::string& appId)
{
    // Only what the theme already knows: a name not looked up yet is queued
    // and found by a later session.
    for (const std::string& name : iconNames(appId)) {
        if (!xdg::isIconName(name))
            continue;
        const auto found = icons_.lookup(name);
        if (found.state == xdg::ThemedIcons::State::found)
            return platform::makeImage(found.image);
    }
    return nullptr;
}

int WaylandApplications::getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn)
{
    return xdg::processSerial(pid, psn);
}

int WaylandApplications::setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t)
{
    const auto living = xdg::livingProcess(psn.value);
    if (!living)
        return platform::processNotFound;
    const std::int32_t pid = *living;
    // A window just asked for already brings the process forward; a second
    // request would bring another window too.
    if (!conn_.ok() || activator_.recentlyActivated(pid))
        return 0;
    const WindowTable& table = snapshots_.latest();
    for (const WindowRow& row : table.rows) {
        if (row.pid != pid)
            continue;
        // Rows are in order of use: the first is the process's front window.
        if (!row.toplevel.activated)
            activator_.activate(row.toplevel.id, pid);
        break;
    }
    return 0;
}

} // namespace platform::wayland
