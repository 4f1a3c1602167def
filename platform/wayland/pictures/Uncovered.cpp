// Visible windows that no other visible window overlaps.
#include "platform/wayland/pictures/Uncovered.h"

namespace platform::wayland {

// Compares each visible window of positive size with the other visible ones and keeps its index if
// none intersects it, in the order of `places`. Of two that overlap, both are left out.
std::vector<std::size_t> uncoveredPlaces(const std::vector<WindowPlace>& places)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const WindowPlace& p = places[i];
        if (!p.visible || !(p.rect.width > 0 && p.rect.height > 0))
            continue;
        bool covered = false;
        for (std::size_t j = 0; j < places.size() && !covered; ++j)
            covered = j != i && places[j].visible && places[j].rect.intersects(p.rect);
        if (!covered)
            out.push_back(i);
    }
    return out;
}

} // namespace platform::wayland
