// Window-list entries, pictures and screens from the compositor's toplevels and outputs.
#include "platform/wayland/services/WaylandWindowServer.h"

#include "platform/wayland/pictures/Uncovered.h"
#include "platform/wayland/pictures/WindowPictures.h"
#include "platform/wayland/services/WindowSnapshots.h"
#include "platform/wayland/services/WindowTable.h"
#include "platform/wayland/toplevels/WaylandConnection.h"
#include "platform/xdg/DesktopEntries.h"

#include <algorithm>
#include <unordered_set>

namespace platform::wayland {

namespace {

constexpr std::uint32_t kOnScreenOnly = 1;

// Window lists count from the primary output's top-left corner, y downward.
platform::Rect toWindowList(const platform::Rect& r, const WindowTable& table)
{
    const platform::Rect p = table.outputs.empty() ? platform::Rect{} : table.outputs.front().rect;
    return {r.x - p.x, r.y - p.y, r.width, r.height};
}

// Screens count from the primary output's bottom-left corner, y upward.
platform::Rect toScreen(const platform::Rect& r, const platform::Rect& primary)
{
    return {r.x - primary.x, primary.height - (r.y - primary.y) - r.height, r.width, r.height};
}

platform::Value entryFor(const WindowRow& row, const WindowTable& table, xdg::DesktopEntries& entries)
{
    namespace key = platform::windowkey;
    const Toplevel& t = row.toplevel;
    platform::Dict d;
    d[key::number] = platform::Value(static_cast<std::int64_t>(t.id));
    d[key::ownerPID] = platform::Value(row.pid);
    // The name the desktop's menus give the application, else its app_id.
    const auto menuEntry = t.appId.empty() ? std::nullopt : entries.find({t.appId, t.appId, t.appId});
    d[key::ownerName] = platform::Value(menuEntry && !menuEntry->name.empty() ? menuEntry->name : t.appId);
    d[key::name] = platform::Value(t.title);
    d[key::layer] = platform::Value(0);
    const platform::Rect b = toWindowList(row.rect, table);
    d[key::bounds] = platform::Value(platform::Dict{
        {key::x, platform::Value(b.x)},
        {key::y, platform::Value(b.y)},
        {key::width, platform::Value(b.width)},
        {key::height, platform::Value(b.height)},
    });
    d[key::isOnScreen] = platform::Value(row.onCurrentWorkspace);
    return platform::Value(std::move(d));
}

} // namespace

WaylandWindowServer::WaylandWindowServer(WaylandConnection& conn, WindowSnapshots& snapshots,
                                         WindowPictures& pictures, xdg::DesktopEntries& entries)
    : conn_(conn), snapshots_(snapshots), pictures_(pictures), entries_(entries)
{
}

platform::Value WaylandWindowServer::copyWindowList(std::uint32_t option)
{
    if (!conn_.ok() || !conn_.offersWindowList())
        return {};
    // A refresh reads the on-screen list and then, for other workspaces, the
    // whole one: the second is made from the places the first one read.
    const bool secondPass = onScreenPassUnpaired_ && !(option & kOnScreenOnly);
    onScreenPassUnpaired_ = (option & kOnScreenOnly) != 0;
    const WindowTable& table = secondPass ? snapshots_.latest() : snapshots_.refresh();
    if (!secondPass)
        takeVisiblePictures(table);

    platform::List list;
    list.reserve(table.rows.size());
    for (const WindowRow& row : table.rows) {
        if ((option & kOnScreenOnly) && !row.onCurrentWorkspace)
            continue;
        list.push_back(entryFor(row, table, entries_));
    }
    return platform::Value(std::move(list));
}

void WaylandWindowServer::takeVisiblePictures(const WindowTable& table)
{
    // The desktop as the user sees it now, before any panel of ours opens
    // over it: the windows shown whole give their pictures from the screen.
    const auto uncovered = uncoveredPlaces(table.places);
    const std::unordered_set<std::size_t> whole(uncovered.begin(), uncovered.end());
    std::unordered_set<std::uint32_t> ids;
    bool asked = false;
    for (const WindowRow& row : table.rows) {
        ids.insert(row.toplevel.id);
        if (row.place && whole.contains(*row.place) && row.output && !row.toplevel.minimized) {
            pictures_.take(row.toplevel.id, *row.output, row.rect);
            asked = true;
        }
    }
    pictures_.keepOnly(ids);
    if (asked)
        pictures_.awaitCopies(kCopyWait);
}

platform::ImageRef WaylandWindowServer::createWindowImage(std::uint32_t windowID)
{
    // Without the compositor there are no windows to picture, whatever was taken before.
    // None yet is not an answer for good: a copy may be on its way, and the
    // card shows the application's icon meanwhile.
    return conn_.ok() ? pictures_.last(windowID) : nullptr;
}

void WaylandWindowServer::prepareWindowImages(const std::vector<std::uint32_t>& windowIDs)
{
    if (conn_.ok())
        pictures_.awaitPictures(windowIDs, kPictureWait);
}

std::vector<platform::Rect> WaylandWindowServer::screens()
{
    std::vector<platform::Rect> out;
    if (!conn_.ok())
        return out;
    conn_.pump();
    const auto outputs = conn_.outputs().list();
    for (const OutputInfo& o : outputs)
        out.push_back(toScreen(o.rect, outputs.front().rect));
    return out;
}

std::optional<platform::Rect> WaylandWindowServer::mainScreen()
{
    if (!conn_.ok())
        return std::nullopt;
    const WindowTable& table = snapshots_.latest();
    if (table.outputs.empty())
        return std::nullopt;
    const OutputInfo main = table.focusedOutput().value_or(table.outputs.front());
    return toScreen(main.rect, table.outputs.front().rect);
}

} // namespace platform::wayland
