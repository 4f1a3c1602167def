// Simulated accessibility elements and their failure modes.
#include "platform/sim/SimAccessibility.h"

namespace platform::sim {

namespace {
// Answers accessibility calls from a map of simulated windows kept per process. Each call first
// casts the element back to the simulated type; a null or foreign element becomes null here, which
// the callers turn into a failure code. An application element carries only its pid and name, and
// its window list is looked up in `apps` at each read, so windows added later still show up.
// Actions and attribute writes are logged before they are judged, so failed ones leave an entry
// too.
std::shared_ptr<SimAXElement> ours(const platform::AXElementRef& element)
{
    return std::dynamic_pointer_cast<SimAXElement>(element);
}
} // namespace

platform::AXElementRef SimAccessibility::createApplication(std::int32_t pid)
{
    applicationsCreated.push_back(pid);
    // The pid is not checked against `apps`: an element can be made for any process, and a missing
    // tree shows only at the first read, as cannotComplete.
    return std::make_shared<SimAXElement>(pid, "app" + std::to_string(pid), true);
}

int SimAccessibility::copyAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                                         platform::Value& out)
{
    const auto e = ours(element);
    if (!e)
        return platform::axerror::failure;
    if (e->isApplication) {
        auto app = apps.find(e->pid);
        if (app == apps.end())
            return platform::axerror::cannotComplete;
        if (attribute != "AXWindows")
            return platform::axerror::attributeUnsupported;
        // The error is tested before `windowsValue`, so when both are set the error wins and `out`
        // stays untouched.
        if (app->second.windowsError != platform::axerror::success)
            return app->second.windowsError;
        if (app->second.windowsValue) {
            out = *app->second.windowsValue;
            return platform::axerror::success;
        }
        platform::List list;
        for (const auto& w : app->second.windows)
            list.emplace_back(platform::AXElementRef(w));
        out = platform::Value(std::move(list));
        return platform::axerror::success;
    }
    if (auto err = e->errors.find(attribute); err != e->errors.end())
        return err->second;
    auto value = e->attributes.find(attribute);
    if (value == e->attributes.end())
        return platform::axerror::noValue;
    out = value->second;
    return platform::axerror::success;
}

int SimAccessibility::getWindow(const platform::AXElementRef& element, std::uint32_t& windowID)
{
    const auto e = ours(element);
    if (!e || e->isApplication)
        return platform::axerror::failure;
    // An element without a number answers its own error code and leaves `windowID` as the caller
    // had it.
    if (!e->windowNumber)
        return e->getWindowError;
    windowID = *e->windowNumber;
    return platform::axerror::success;
}

int SimAccessibility::performAction(const platform::AXElementRef& element, const std::string& action)
{
    const auto e = ours(element);
    log_.add(action + " " + (e ? e->name : std::string("?")));
    return e ? platform::axerror::success : platform::axerror::failure;
}

int SimAccessibility::setAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                                        const platform::Value& value)
{
    const auto e = ours(element);
    log_.add(attribute + " " + (e ? e->name : std::string("?")) + " " + describe(value));
    if (!e)
        return platform::axerror::failure;
    e->attributes[attribute] = value;
    return platform::axerror::success;
}

SimAXElementRef SimAccessibility::addWindow(std::int32_t pid, const std::string& name,
                                            std::optional<std::uint32_t> number, std::optional<platform::Rect> frame,
                                            std::optional<std::string> title)
{
    auto w = std::make_shared<SimAXElement>(pid, name, false);
    w->windowNumber = number;
    if (frame) {
        w->attributes["AXPosition"] = platform::AXGeometry{platform::axgeometry::point, frame->x, frame->y};
        w->attributes["AXSize"] = platform::AXGeometry{platform::axgeometry::size, frame->width, frame->height};
    }
    if (title)
        w->attributes["AXTitle"] = *title;
    // Indexing creates the process's entry with its first window. The list and the caller share
    // one element, so later changes to it show in reads.
    apps[pid].windows.push_back(w);
    return w;
}

} // namespace platform::sim
