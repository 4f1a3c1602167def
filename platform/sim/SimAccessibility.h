// Simulated accessibility trees: per process a list of window elements whose
// attribute reads and window-number lookups can fail or answer with the wrong
// kind, and a record of every action and attribute write in the shared log.
#pragma once

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/sim/SimEventLog.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

class SimAXElement : public platform::AXElement {
public:
    SimAXElement(std::int32_t pid, std::string name, bool isApplication)
        : pid(pid), name(std::move(name)), isApplication(isApplication)
    {
    }

    const std::int32_t pid;
    const std::string name; // how the event log calls it
    const bool isApplication;

    // getWindow fails (with getWindowError) when there is no number.
    std::optional<std::uint32_t> windowNumber;
    int getWindowError = platform::axerror::failure;
    // What copyAttributeValue answers; an entry in `errors` wins and gives no value.
    std::map<std::string, platform::Value> attributes;
    std::map<std::string, int> errors;
};

using SimAXElementRef = std::shared_ptr<SimAXElement>;

class SimAccessibility : public platform::Accessibility {
public:
    explicit SimAccessibility(SimEventLog& log) : log_(log) {}

    platform::AXElementRef createApplication(std::int32_t pid) override;
    int copyAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                           platform::Value& out) override;
    int getWindow(const platform::AXElementRef& element, std::uint32_t& windowID) override;
    int performAction(const platform::AXElementRef& element, const std::string& action) override;
    int setAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                          const platform::Value& value) override;

    // Appends a window element to the process's "AXWindows" list, with
    // "AXPosition", "AXSize" and "AXTitle" set from what is given.
    SimAXElementRef addWindow(std::int32_t pid, const std::string& name, std::optional<std::uint32_t> number,
                              std::optional<platform::Rect> frame = std::nullopt,
                              std::optional<std::string> title = std::nullopt);

    struct App {
        std::vector<SimAXElementRef> windows;
        // "AXWindows" fails with this when non-zero, or answers this value instead of the list.
        int windowsError = platform::axerror::success;
        std::optional<platform::Value> windowsValue;
    };
    // Processes without an entry have no accessibility tree: every read fails.
    std::map<std::int32_t, App> apps;

    // Records: the pid of every application element made.
    std::vector<std::int32_t> applicationsCreated;

private:
    SimEventLog& log_;
};

} // namespace platform::sim
