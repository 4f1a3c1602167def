// Pairing toplevels with places by app_id and title, ties broken by focus and output.
#include "platform/wayland/toplevels/PlaceMatch.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace platform::wayland {

namespace {

bool onOutput(const Toplevel& t, const WindowPlace& p, const OutputNameOf& outputName)
{
    if (p.output.empty() || !outputName)
        return false;
    return std::any_of(t.outputs.begin(), t.outputs.end(),
                       [&](std::uint32_t o) { return outputName(o) == p.output; });
}

} // namespace

std::vector<std::optional<std::size_t>> matchPlaces(const std::vector<const Toplevel*>& toplevels,
                                                    const std::vector<WindowPlace>& places,
                                                    const OutputNameOf& outputName)
{
    std::vector<std::optional<std::size_t>> out(toplevels.size());
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> free;
    for (std::size_t i = 0; i < places.size(); ++i)
        // Compared as the toplevels keep their text: a title cut there still matches.
        free[{Toplevels::plainText(places[i].appId), Toplevels::plainText(places[i].title)}].push_back(i);

    // The toplevels in order of use meet the places in the compositor's focus
    // order: the last tie-break pairs the most recent with the most recent.
    for (std::size_t t = 0; t < toplevels.size(); ++t) {
        const Toplevel& toplevel = *toplevels[t];
        auto it = free.find({toplevel.appId, toplevel.title});
        if (it == free.end() || it->second.empty())
            continue;
        std::vector<std::size_t>& candidates = it->second;
        auto score = [&](std::size_t i) {
            const WindowPlace& p = places[i];
            return std::tuple(p.focused == toplevel.activated ? 0 : 1, onOutput(toplevel, p, outputName) ? 0 : 1,
                              p.focusRank, i);
        };
        auto best = std::min_element(candidates.begin(), candidates.end(),
                                     [&](std::size_t a, std::size_t b) { return score(a) < score(b); });
        out[t] = *best;
        candidates.erase(best);
    }
    return out;
}

} // namespace platform::wayland
