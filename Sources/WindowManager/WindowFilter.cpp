// Which window-list entries become switcher candidates, one entry at a time.
#include "Sources/WindowManager/WindowManager.h"

#include <algorithm>
#include <cmath>

namespace {

namespace key = platform::windowkey;

const platform::Value* find(const platform::Dict& dict, const char* name)
{
    auto it = dict.find(name);
    return it == dict.end() ? nullptr : &it->second;
}

// The bounds must be a dictionary of numbers only; one value of another kind
// makes the whole dictionary unreadable.
const platform::Dict* readBounds(const platform::Dict& entry)
{
    const platform::Value* value = find(entry, key::bounds);
    const platform::Dict* bounds = value ? value->asDict() : nullptr;
    if (!bounds)
        return nullptr;
    const bool allNumbers = std::all_of(bounds->begin(), bounds->end(),
                                        [](const auto& item) { return item.second.asDouble().has_value(); });
    return allNumbers ? bounds : nullptr;
}

double coordinate(const platform::Dict& bounds, const char* name)
{
    const platform::Value* value = find(bounds, name);
    return value ? value->asDouble().value_or(0.0) : 0.0;
}

// Rectangles with a negative extent describe the same area from the other
// corner; sizes and overlaps are judged on that area.
platform::Rect standardized(platform::Rect r)
{
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

bool isExcluded(const std::string& ownerName)
{
    return std::any_of(WindowManager::excludedApps.begin(), WindowManager::excludedApps.end(),
                       [&](const char* name) { return ownerName == name; });
}

} // namespace

bool WindowManager::isRegularApplication(std::int32_t pid, FilterState& state)
{
    auto cached = state.regularAppCache.find(pid);
    if (cached != state.regularAppCache.end())
        return cached->second;
    // The policy alone: the icon is read later, for the cards.
    const bool regular = desktop_.applications.activationPolicy(pid) == platform::ActivationPolicy::regular;
    state.regularAppCache.emplace(pid, regular);
    return regular;
}

void WindowManager::collectCandidates(const platform::List& entries, FilterState& state,
                                      std::vector<WindowCandidate>& candidates,
                                      const std::optional<ScreenTest>& screenTest)
{
    for (const platform::Value& entryValue : entries) {
        const platform::Dict* entry = entryValue.asDict();
        if (!entry)
            continue;

        const platform::Value* numberValue = find(*entry, key::number);
        const auto windowID = numberValue ? numberValue->asUInt32() : std::nullopt;
        if (!windowID)
            continue;
        const platform::Value* pidValue = find(*entry, key::ownerPID);
        const auto ownerPID = pidValue ? pidValue->asInt32() : std::nullopt;
        if (!ownerPID)
            continue;
        const platform::Value* ownerValue = find(*entry, key::ownerName);
        const std::string* ownerName = ownerValue ? ownerValue->asString() : nullptr;
        if (!ownerName)
            continue;
        const platform::Value* layerValue = find(*entry, key::layer);
        const auto layer = layerValue ? layerValue->asInt64() : std::nullopt;
        if (!layer)
            continue;
        const platform::Dict* boundsDict = readBounds(*entry);
        if (!boundsDict)
            continue;

        if (*layer != 0)
            continue;
        if (isExcluded(*ownerName))
            continue;
        // Recorded before the remaining tests, so a window turned away here
        // is not reconsidered by the second pass.
        if (!state.seenWindowIDs.insert(*windowID).second)
            continue;

        const platform::Value* alphaValue = find(*entry, key::alpha);
        const auto alpha = alphaValue ? alphaValue->asDouble() : std::nullopt;
        if (alpha && !(*alpha > 0.0))
            continue;

        if (!isRegularApplication(*ownerPID, state))
            continue;

        const platform::Rect bounds{coordinate(*boundsDict, key::x), coordinate(*boundsDict, key::y),
                                    coordinate(*boundsDict, key::width), coordinate(*boundsDict, key::height)};
        // The window list holds only the window manager's managed clients,
        // and the layer has already said which are ordinary windows: a small
        // one (a tile of a tiling window manager, a terminal a few lines
        // high) is the user's like any other. Only a window without an area
        // has nothing to show or go to.
        const platform::Rect area = standardized(bounds);
        if (!(area.width > 0 && area.height > 0))
            continue;

        if (screenTest) {
            // Window-list y grows downward from the top of the primary display;
            // screen y grows upward from its bottom.
            const platform::Rect screen = standardized(screenTest->screen);
            const platform::Rect flipped{bounds.x, screenTest->primaryHeight - bounds.y - bounds.height,
                                         bounds.width, bounds.height};
            if (!standardized(flipped).intersects(screen))
                continue;
        }

        const platform::Value* nameValue = find(*entry, key::name);
        const std::string* nameText = nameValue ? nameValue->asString() : nullptr;
        const std::string title = nameText ? *nameText : std::string();

        // Every window the list holds is one the user can go to: two of one
        // application with the same title (or none) each get their card.

        const platform::Value* onScreenValue = find(*entry, key::isOnScreen);
        const bool isOnScreen = onScreenValue ? onScreenValue->asBool().value_or(false) : false;

        candidates.push_back(WindowCandidate{*windowID, *ownerPID, *ownerName, title, bounds, isOnScreen});
    }
}
