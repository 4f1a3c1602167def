// Gestures with the waits that make each figure mean one thing: the panel
// is quiet before the second Tab, and gone before the next gesture.
#include "bench/Gestures.h"

#include <thread>

namespace bench {

using namespace std::chrono_literals;

namespace {

// A fresh panel draws once; after this long without damage it is done.
constexpr auto kQuiet = 60ms;

void settle(ScreenProbe& probe, std::chrono::milliseconds time)
{
    const Moment end = Clock::now() + time;
    while (Clock::now() < end)
        probe.pump(5ms);
}

} // namespace

GestureTimes runGesture(ScreenProbe& probe, const Keys& keys, const std::string& panelInstance)
{
    GestureTimes times;
    const std::vector<xcb_window_t> order = probe.switcherOrder();
    probe.keyDown(keys.modifier);
    settle(probe, 15ms);
    times.tabPressed = probe.keyDown(keys.tab);
    probe.keyUp(keys.tab);
    const auto frame = probe.waitForFirstFrame(panelInstance, times.tabPressed, 5s);
    if (frame) {
        times.keyToPanel = millisecondsBetween(times.tabPressed, frame->at);
        times.frameWatchedFromCreation = frame->watchedFromCreation;
        probe.waitForQuiet(frame->window, kQuiet, 2s);
    }
    const Moment secondTab = probe.keyDown(keys.tab);
    probe.keyUp(keys.tab);
    if (frame) {
        if (auto damage = probe.waitForDamage(frame->window, secondTab, 2s))
            times.tabToHighlight = millisecondsBetween(secondTab, *damage);
        probe.waitForQuiet(frame->window, kQuiet, 2s);
    } else {
        settle(probe, 100ms);
    }
    // Opened on the second window, moved on by one.
    const Moment released = probe.keyUp(keys.modifier);
    if (order.size() >= 3) {
        if (auto active = probe.waitForActive(order[2], released, 3s))
            times.releaseToFocus = millisecondsBetween(released, *active);
    }
    if (frame)
        probe.waitForGone(frame->window, 2s);
    settle(probe, 40ms);
    return times;
}

bool runBurst(ScreenProbe& probe, const Keys& keys, int tabs)
{
    const std::vector<xcb_window_t> order = probe.switcherOrder();
    if (order.empty())
        return false;
    probe.keyDown(keys.modifier);
    settle(probe, 15ms);
    const Moment start = Clock::now();
    for (int i = 0; i < tabs; ++i) {
        probe.keyDown(keys.tab);
        probe.keyUp(keys.tab);
    }
    probe.keyUp(keys.modifier);
    // The first Tab opens on the second window, each further one moves on.
    const xcb_window_t expected = order[std::size_t(tabs) % order.size()];
    const bool landed = probe.waitForActive(expected, start, 3s).has_value();
    settle(probe, 300ms);
    return landed;
}

std::optional<double> runDirectActivation(ScreenProbe& probe)
{
    const std::vector<xcb_window_t> order = probe.switcherOrder();
    if (order.size() < 3)
        return std::nullopt;
    const Moment asked = probe.requestActivation(order[2]);
    const auto active = probe.waitForActive(order[2], asked, 3s);
    settle(probe, 100ms);
    if (!active)
        return std::nullopt;
    return millisecondsBetween(asked, *active);
}

std::optional<double> runPeer(ScreenProbe& probe, const Keys& keys, const std::string& peerInstance)
{
    probe.keyDown(keys.modifier);
    settle(probe, 15ms);
    const Moment pressed = probe.keyDown(keys.peerKey);
    probe.keyUp(keys.peerKey);
    probe.keyUp(keys.modifier);
    const auto frame = probe.waitForFirstFrame(peerInstance, pressed, 10s);
    if (!frame)
        return std::nullopt;
    const double ms = millisecondsBetween(pressed, frame->at);
    // Dismissed as a user would; it has the keyboard.
    probe.waitForQuiet(frame->window, kQuiet, 2s);
    probe.keyDown(keys.escape);
    probe.keyUp(keys.escape);
    probe.waitForGone(frame->window, 5s);
    settle(probe, 100ms);
    return ms;
}

} // namespace bench
