// Joining toplevels and places, and what counts as on the current workspace.
#include "platform/wayland/services/WindowTable.h"

#include "platform/wayland/toplevels/PlaceMatch.h"

#include <algorithm>
#include <limits>
#include <set>

namespace platform::wayland {

namespace {

std::optional<OutputInfo> outputByRegistry(const std::vector<OutputInfo>& outputs, std::uint32_t registryName)
{
    for (const OutputInfo& o : outputs) {
        if (o.registryName == registryName)
            return o;
    }
    return std::nullopt;
}

std::optional<OutputInfo> outputByName(const std::vector<OutputInfo>& outputs, const std::string& name)
{
    for (const OutputInfo& o : outputs) {
        if (!name.empty() && o.name == name)
            return o;
    }
    return std::nullopt;
}

} // namespace

std::int32_t WindowTable::ownerOfAppId(const std::string& appId)
{
    // FNV-1a: stable across runs and sessions; two app_ids that collide only
    // share an icon.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : appId) {
        hash ^= c;
        hash *= 16777619u;
    }
    return -1 - static_cast<std::int32_t>(hash & 0x3fffffffu);
}

WindowTable WindowTable::build(const Toplevels& toplevels, std::vector<WindowPlace> places,
                               std::vector<OutputInfo> outputs)
{
    WindowTable table;
    table.places = std::move(places);
    table.outputs = std::move(outputs);
    const auto outputName = [&](std::uint32_t registryName) {
        const auto o = outputByRegistry(table.outputs, registryName);
        return o ? o->name : std::string();
    };

    // Places are paired in the order of use (ties: appearance); the pairing
    // then gives the never-used windows the compositor's focus order.
    const auto firstOrder = toplevels.byUse([](const Toplevel&) { return 0; });
    const auto firstMatch = matchPlaces(firstOrder, table.places, outputName);
    std::unordered_map<std::uint32_t, std::size_t> placeOf;
    for (std::size_t i = 0; i < firstOrder.size(); ++i) {
        if (firstMatch[i])
            placeOf[firstOrder[i]->id] = *firstMatch[i];
    }
    const auto ordered = toplevels.byUse([&](const Toplevel& t) {
        auto it = placeOf.find(t.id);
        return it == placeOf.end() ? std::numeric_limits<int>::max() : table.places[it->second].focusRank;
    });

    // A workspace is shown where one of its windows is visible.
    std::set<std::string> shown;
    for (const WindowPlace& p : table.places) {
        if (p.visible && !p.workspace.empty())
            shown.insert(p.workspace);
    }

    for (const Toplevel* t : ordered) {
        WindowRow row;
        row.toplevel = *t;
        std::optional<OutputInfo> output;
        if (auto it = placeOf.find(t->id); it != placeOf.end()) {
            const WindowPlace& p = table.places[it->second];
            row.place = it->second;
            row.pid = p.pid;
            output = outputByName(table.outputs, p.output);
            if (p.rect.width > 0 && p.rect.height > 0)
                row.rect = p.rect;
            row.onCurrentWorkspace = p.visible || (!p.workspace.empty() && shown.contains(p.workspace));
        } else {
            // Nothing from the places: on an output counts as shown, as the
            // compositor reports outputs for what it shows.
            row.onCurrentWorkspace = !t->outputs.empty();
        }
        if (!output && !t->outputs.empty())
            output = outputByRegistry(table.outputs, t->outputs.front());
        if (!output && !table.outputs.empty())
            output = table.outputs.front();
        if (output) {
            row.output = output->registryName;
            if (!(row.rect.width > 0 && row.rect.height > 0))
                row.rect = output->rect;
        }
        if (row.pid <= 0)
            row.pid = ownerOfAppId(t->appId);
        if (t->minimized)
            row.onCurrentWorkspace = false;
        table.rows.push_back(std::move(row));
    }
    return table;
}

const WindowRow* WindowTable::row(std::uint32_t id) const
{
    for (const WindowRow& r : rows) {
        if (r.toplevel.id == id)
            return &r;
    }
    return nullptr;
}

std::optional<OutputInfo> WindowTable::focusedOutput() const
{
    // The toplevels' state is the compositor's latest word; the places may be older.
    for (const WindowRow& r : rows) {
        if (r.toplevel.activated && r.output)
            return outputByRegistry(outputs, *r.output);
    }
    for (const WindowPlace& p : places) {
        if (p.focused) {
            if (auto o = outputByName(outputs, p.output))
                return o;
        }
    }
    return std::nullopt;
}

} // namespace platform::wayland
