// Accessibility on X11: an application element per process whose windows
// are that process's managed clients, with frame geometry and titles, and
// raising through the window manager.
#pragma once

#include "platform/Accessibility.h"

#include <xcb/xcb.h>

namespace platform::x11 {

class ClientScanner;
class WindowActivator;
class X11Connection;

class X11AXElement : public platform::AXElement {
public:
    X11AXElement(std::int32_t pid, xcb_window_t window) : pid(pid), window(window) {}
    const std::int32_t pid;
    // None for an application element.
    const xcb_window_t window;
};

class X11Accessibility : public platform::Accessibility {
public:
    X11Accessibility(X11Connection& conn, ClientScanner& scanner, WindowActivator& activator);

    platform::AXElementRef createApplication(std::int32_t pid) override;
    int copyAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                           platform::Value& out) override;
    int getWindow(const platform::AXElementRef& element, std::uint32_t& windowID) override;
    int performAction(const platform::AXElementRef& element, const std::string& action) override;
    int setAttributeValue(const platform::AXElementRef& element, const std::string& attribute,
                          const platform::Value& value) override;

private:
    int windows(const X11AXElement& app, platform::Value& out);
    int geometry(const X11AXElement& window, const std::string& attribute, platform::Value& out);
    int title(const X11AXElement& window, platform::Value& out);

    X11Connection& conn_;
    ClientScanner& scanner_;
    WindowActivator& activator_;
};

} // namespace platform::x11
