// Keeping the simulated services consistent for windows added as a whole.
#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace platform::sim {

// Spreads one window over the window server, the process table and the accessibility tree, so that
// all three agree. The window vector is the source for both published lists, which are rebuilt
// whole on every add or remove, replacing whatever was set there by hand.
SimAXElementRef SimDesktop::addWindow(const SimWindow& window)
{
    windows_.push_back(window);
    publishLists();
    windowServer.images[window.number] = makePicture(160, 100, 0x204060u + window.number * 0x050301u);
    // An existing entry is kept, since adding it again would reset its policy, icon and exited
    // flag.
    if (!applications.processes.contains(window.pid))
        applications.addProcess(window.pid);
    return accessibility.addWindow(window.pid, "w" + std::to_string(window.number), window.number, window.bounds,
                                   window.title);
}

void SimDesktop::removeWindow(std::uint32_t number)
{
    std::erase_if(windows_, [number](const SimWindow& w) { return w.number == number; });
    publishLists();
}

void SimDesktop::publishLists()
{
    platform::List all;
    platform::List onScreen;
    for (const SimWindow& w : windows_) {
        all.emplace_back(w.entry());
        if (w.onScreen)
            onScreen.emplace_back(w.entry());
    }
    windowServer.lists[platform::windowlist::all] = platform::Value(std::move(all));
    windowServer.lists[platform::windowlist::onScreenOnly] = platform::Value(std::move(onScreen));
}

} // namespace platform::sim
