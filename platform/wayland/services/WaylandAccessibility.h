// Accessibility on a wlroots compositor: an application element per process
// whose windows are its toplevels, with their places and titles, and
// activation through the window list.
#pragma once

#include "platform/Accessibility.h"

#include <cstdint>

namespace platform::wayland {

class WaylandActivator;
class WaylandConnection;
class WindowSnapshots;

class WaylandAXElement : public platform::AXElement {
public:
    WaylandAXElement(std::int32_t pid, std::uint32_t id) : pid(pid), id(id) {}
    const std::int32_t pid;
    // 0 for an application element.
    const std::uint32_t id;
};

class WaylandAccessibility : public platform::Accessibility {
public:
    WaylandAccessibility(WaylandConnection& conn, WindowSnapshots& snapshots, WaylandActivator& activator);

    platform::AXElementRef createApplication(std::int32_t pid) override;
    int copyAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                           platform::Value& out) override;
    int getWindow(const platform::AXElementRef& element, std::uint32_t& windowID) override;
    int performAction(const platform::AXElementRef& element, const std::string& action) override;
    int setAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                          const platform::Value& value) override;

private:
    WaylandConnection& conn_;
    WindowSnapshots& snapshots_;
    WaylandActivator& activator_;
};

} // namespace platform::wayland
