// Which clients the user worked in most recently: every change of
// _NET_ACTIVE_WINDOW since launch, in order. Many window managers focus
// without raising, so the stacking order alone does not say which window
// was in use before.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

class X11Connection;

class FocusHistory {
public:
    // Reads the active window now; follows its changes from here on.
    explicit FocusHistory(X11Connection& conn);

    // Larger for a later activation; 0 for a window not activated since launch.
    std::uint64_t lastActivated(xcb_window_t window);

    // `frontFirst` in stacking order, top first, reordered: the activated
    // windows first, the latest first, then the others as they were.
    template <typename Record, typename WindowOf>
    void order(std::vector<Record>& frontFirst, WindowOf windowOf);

    // Windows activated since launch, remembered (for tests and benches).
    std::size_t remembered() const { return activated_.size(); }

private:
    void onActiveChanged();
    void ask();
    // Takes the answer to the question in flight when it is here, without waiting.
    void takeArrived();
    // Brings the history up to date, waiting for the server if need be.
    void collect();
    void note(xcb_window_t window);

    X11Connection& conn_;
    // At most one question in flight: changes that come while it is out are
    // asked about once, when its answer is in. The value changes back and
    // forth faster than a round trip only when nobody uses those windows.
    std::optional<xcb_get_property_cookie_t> inFlight_;
    bool changedSinceAsked_ = false;
    std::unordered_map<xcb_window_t, std::uint64_t> activated_;
    std::uint64_t count_ = 0;
};

} // namespace platform::x11

#include <algorithm>

namespace platform::x11 {

template <typename Record, typename WindowOf>
void FocusHistory::order(std::vector<Record>& frontFirst, WindowOf windowOf)
{
    collect();
    std::vector<std::pair<std::uint64_t, std::size_t>> keys;
    keys.reserve(frontFirst.size());
    for (std::size_t i = 0; i < frontFirst.size(); ++i) {
        const auto it = activated_.find(windowOf(frontFirst[i]));
        keys.emplace_back(it == activated_.end() ? 0 : it->second, i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Record> sorted;
    sorted.reserve(frontFirst.size());
    for (const auto& [rank, index] : keys)
        sorted.push_back(std::move(frontFirst[index]));
    frontFirst = std::move(sorted);
}

} // namespace platform::x11
