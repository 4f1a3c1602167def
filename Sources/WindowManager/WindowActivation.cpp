// Moving the highlight, raising the chosen window, and application icons.
#include "Sources/WindowManager/WindowManager.h"

#include <cmath>

namespace {

// The highlight's position after a step of `delta`, wrapping at both ends.
std::int64_t wrapped(std::int64_t index, std::int64_t delta, std::int64_t count)
{
    std::int64_t r = index % count;
    if (r < 0)
        r += count;
    return (r + delta + count) % count;
}

} // namespace

void WindowManager::selectNext()
{
    const auto count = static_cast<std::int64_t>(windows.get().size());
    if (count == 0)
        return;
    selectedIndex = wrapped(selectedIndex.get(), 1, count);
}

void WindowManager::selectPrevious()
{
    const auto count = static_cast<std::int64_t>(windows.get().size());
    if (count == 0)
        return;
    selectedIndex = wrapped(selectedIndex.get(), -1, count);
}

void WindowManager::activateSelectedWindow()
{
    // The panel is gone: pictures still to come would only compete with
    // raising the chosen window. The next refresh asks for them again.
    ++pictureGeneration_;
    const auto& list = windows.get();
    const std::int64_t index = selectedIndex.get();
    if (index < 0 || index >= static_cast<std::int64_t>(list.size()))
        return;
    const WindowInfo chosen = list[static_cast<std::size_t>(index)];
    activateWindow(chosen);
}

void WindowManager::activateWindow(const WindowInfo& window)
{
    platform::Accessibility& ax = desktop_.accessibility;
    const platform::AXElementRef app = ax.createApplication(window.ownerPID);

    platform::Value windowsValue;
    const int result = app ? ax.copyAttributeValue(app, "AXWindows", windowsValue) : platform::axerror::failure;
    if (result == platform::axerror::success) {
        if (const platform::List* list = windowsValue.asList()) {
            std::vector<platform::AXElementRef> elements;
            elements.reserve(list->size());
            for (const platform::Value& v : *list) {
                platform::AXElementRef element = v.asAXElement();
                if (!element) {
                    elements.clear();
                    break;
                }
                elements.push_back(std::move(element));
            }
            // Only a list made entirely of elements is looked at.
            if (elements.size() == list->size()) {
                if (platform::AXElementRef target = findMatchingAXWindow(elements, window)) {
                    ax.performAction(target, "AXRaise");
                    ax.setAttributeValue(target, "AXMain", platform::Value(true));
                }
            }
        }
    }

    // Fronting the application happens whether or not a window was raised.
    platform::ProcessSerialNumber psn;
    if (desktop_.applications.getProcessForPID(window.ownerPID, psn) == 0)
        desktop_.applications.setFrontProcessWithOptions(psn, platform::frontWindowOnly);
}

platform::AXElementRef WindowManager::findMatchingAXWindow(const std::vector<platform::AXElementRef>& elements,
                                                           const WindowInfo& window)
{
    platform::Accessibility& ax = desktop_.accessibility;

    // The window number is the only unambiguous match: same-titled, same-sized
    // windows of one application differ only there.
    for (const auto& element : elements) {
        std::uint32_t number = 0;
        if (ax.getWindow(element, number) == platform::axerror::success && number == window.windowID)
            return element;
    }

    for (const auto& element : elements) {
        platform::Value position;
        platform::Value size;
        ax.copyAttributeValue(element, "AXPosition", position);
        ax.copyAttributeValue(element, "AXSize", size);
        const auto point = position.asAXGeometry();
        const auto extent = size.asAXGeometry();
        // A value of another kind says nothing about the window's place.
        if (!point || point->type != platform::axgeometry::point || !extent
            || extent->type != platform::axgeometry::size)
            continue;
        const platform::Rect& b = window.bounds;
        if (std::abs(point->a - b.x) < 5.0 && std::abs(point->b - b.y) < 5.0 && std::abs(extent->a - b.width) < 5.0
            && std::abs(extent->b - b.height) < 5.0)
            return element;
    }

    if (!window.windowName.empty()) {
        for (const auto& element : elements) {
            platform::Value title;
            ax.copyAttributeValue(element, "AXTitle", title);
            const std::string* text = title.asString();
            if (text && *text == window.windowName)
                return element;
        }
    }

    return elements.empty() ? nullptr : elements.front();
}

platform::ImageRef WindowManager::getAppIcon(const WindowInfo& window)
{
    const auto app = desktop_.applications.runningApplication(window.ownerPID);
    return app ? app->icon : nullptr;
}
