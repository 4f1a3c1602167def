// Window lists as a window server may hand them over, into the catalogue:
// any value where a list, an entry, a bounds dictionary or a number belongs,
// with processes, pictures and screens that come and go between refreshes.
#include "Sources/WindowManager/WindowManager.h"
#include "tests/fuzz/ValueBuilder.h"
#include "platform/sim/SimDesktop.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// Feeds a WindowManager up to three rounds of made-up desktop state and checks its catalogue along
// the way. A round sets processes, pictures, screens and both window lists, refreshes, lets queued
// work run, then moves the selection and perhaps activates it. One simulated desktop and one
// manager serve all rounds, so what a round leaves behind meets the next. One time in sixteen a
// window list is a value of any kind, otherwise it has up to eleven entries.
platform::Value windowList(fuzz::FuzzInput& in, fuzz::ValueBuilder& values)
{
    if (in.below(16) == 0)
        return values.any();
    platform::List list;
    for (std::uint32_t n = in.below(12); n > 0; --n)
        list.push_back(values.entry());
    return list;
}

// What must hold whatever the lists said: distinct window numbers, ids that rise strictly, none of
// Quorvex's own windows, and a selection in range.
void checkCatalogue(const WindowManager& manager)
{
    const auto& windows = manager.windows.get();
    std::unordered_set<std::uint32_t> numbers;
    std::int64_t lastId = -1;
    for (const WindowInfo& w : windows) {
        FUZZ_CHECK(numbers.insert(w.windowID).second);
        FUZZ_CHECK(w.id > lastId);
        lastId = w.id;
        FUZZ_CHECK(w.ownerName != "Quorvex");
        // Small windows are listed; a window with no area is not.
        FUZZ_CHECK(std::abs(w.bounds.width) > 0 && std::abs(w.bounds.height) > 0);
    }
    const std::int64_t selected = manager.selectedIndex.get();
    // 0 is allowed even with no windows, where no index is in range; with three windows 1 and 2
    // pass as well and 3 fails.
    FUZZ_CHECK(selected == 0 || (selected > 0 && selected < static_cast<std::int64_t>(windows.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    fuzz::ValueBuilder values(in);
    platform::sim::SimDesktop sim;
    WindowManager manager(sim.desktop());

    for (int round = 0; round < 3 && !in.empty(); ++round) {
        for (std::int32_t pid : {500, 501, 502, 503, 0, -1, 1}) {
            // 0 to 2 adds the process with that policy, 3 ends it, and 4 leaves it as the last
            // round did.
            const std::uint32_t kind = in.below(5);
            if (kind < 3)
                sim.applications.addProcess(pid, static_cast<platform::ActivationPolicy>(kind));
            else if (kind == 3)
                sim.applications.exitProcess(pid);
        }
        sim.windowServer.images.clear();
        for (std::uint32_t number = 0; number < 10; ++number) {
            // 0 and 3 leave the number without an entry, while 2 enters a null picture: two
            // different ways to have none. The numbers match the 0 to 9 that usual entries carry.
            const std::uint32_t kind = in.below(4);
            if (kind == 1)
                sim.windowServer.images[number] = platform::sim::makePicture(1 + int(in.below(300)), 1 + int(in.below(300)));
            else if (kind == 2)
                sim.windowServer.images[number] = nullptr;
        }
        sim.windowServer.screenFrames.clear();
        for (std::uint32_t n = in.below(3); n > 0; --n)
            sim.windowServer.screenFrames.push_back({values.real(), values.real(), values.real(), values.real()});
        sim.windowServer.lists.clear();
        sim.windowServer.lists[platform::windowlist::onScreenOnly] = windowList(in, values);
        sim.windowServer.lists[platform::windowlist::all] = windowList(in, values);

        manager.refreshWindows(in.flag(), in.flag());
        checkCatalogue(manager);
        // Pictures come after the list, into the cards it already has: none
        // moves, none goes.
        std::vector<std::uint32_t> order;
        for (const WindowInfo& w : manager.windows.get())
            order.push_back(w.windowID);
        sim.clock.advance(WindowManager::picturesDelay);
        // At most three turns, ending early on an empty queue; the order must stay the one noted
        // before the clock moved.
        for (std::uint32_t turns = in.below(4); turns > 0 && sim.mainQueue.runOneTurn(); --turns) {
            checkCatalogue(manager);
            std::vector<std::uint32_t> now;
            for (const WindowInfo& w : manager.windows.get())
                now.push_back(w.windowID);
            FUZZ_CHECK(now == order);
        }
        for (std::uint32_t n = in.below(8); n > 0; --n) {
            if (in.flag())
                manager.selectNext();
            else
                manager.selectPrevious();
            checkCatalogue(manager);
        }
        if (in.flag())
            manager.activateSelectedWindow();
        sim.clock.advance(double(in.below(8)));
    }
    return 0;
}
