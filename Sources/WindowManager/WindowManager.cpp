// Building the catalogue's window list: both passes, the pictures there are, publication.
#include "Sources/WindowManager/WindowManager.h"

#include <algorithm>

WindowManager::WindowManager(const platform::Desktop& desktop) : desktop_(desktop) {}

namespace {

// A pass's result is used only when it is a list made entirely of dictionaries;
// anything else from the window server contributes nothing.
const platform::List* listOfDictionaries(const platform::Value& value)
{
    const platform::List* list = value.asList();
    if (!list)
        return nullptr;
    const bool allDicts = std::all_of(list->begin(), list->end(),
                                      [](const platform::Value& entry) { return entry.asDict() != nullptr; });
    return allDicts ? list : nullptr;
}

} // namespace

void WindowManager::refreshWindows(bool includeOtherSpaces, bool includeOtherScreens)
{
    FilterState state;
    std::vector<WindowCandidate> candidates;

    // Visible windows first, so they keep the front of the list; the complete
    // list then only adds what the first pass never saw.
    const platform::Value onScreen = desktop_.windowServer.copyWindowList(platform::windowlist::onScreenOnly);

    // "This screen" is the one the user works on (the focused window's), asked
    // after the list so that it is judged on the same look at the desktop.
    // Window-list y is flipped with the primary screen's height, whichever
    // screen the test is against.
    std::optional<ScreenTest> screenTest;
    if (!includeOtherScreens) {
        const std::vector<platform::Rect> screens = desktop_.windowServer.screens();
        if (!screens.empty()) {
            const std::optional<platform::Rect> main = desktop_.windowServer.mainScreen();
            screenTest = ScreenTest{main.value_or(screens.front()), screens.front().height};
        }
    }

    if (const platform::List* entries = listOfDictionaries(onScreen))
        collectCandidates(*entries, state, candidates, screenTest);
    if (includeOtherSpaces) {
        const platform::Value all = desktop_.windowServer.copyWindowList(platform::windowlist::all);
        if (const platform::List* entries = listOfDictionaries(all))
            collectCandidates(*entries, state, candidates, screenTest);
    }

    // One instant for the whole refresh, so every cache decision agrees.
    const double now = desktop_.clock.uptime();

    // Each card opens with the last picture there is (none: the card's
    // placeholder); the ones the cache cannot give as fresh are taken after
    // the list is out, and replace theirs in place as they come.
    std::unordered_set<std::uint32_t> currentWindowIDs;
    std::vector<WindowInfo> records;
    std::vector<PendingPicture> pending;
    records.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const WindowCandidate& c = candidates[i];
        currentWindowIDs.insert(c.windowID);
        if (!reusableThumb(c.windowID, c.bounds, now))
            pending.push_back(PendingPicture{c.windowID, c.bounds});
        records.push_back(WindowInfo{static_cast<std::int64_t>(i), c.windowID, c.ownerPID, c.ownerName,
                                     c.windowName, c.bounds, c.isOnScreen, lastPicture(c.windowID)});
    }

    std::erase_if(thumbCache_, [&](const auto& entry) { return !currentWindowIDs.contains(entry.first); });

    const auto count = static_cast<std::int64_t>(records.size());
    windows = std::move(records);
    if (selectedIndex.get() >= count)
        selectedIndex = 0;
    takePicturesLater(std::move(pending), now);
}
