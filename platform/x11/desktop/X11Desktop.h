// The whole real desktop in one object: every platform service Quorvex
// uses, on X11 and Qt, built together for the program's entry point.
#pragma once

#include "platform/Desktop.h"
#include "platform/PanelWindowHints.h"

#include <memory>

namespace platform::x11 {

class X11Desktop {
public:
    // Needs a QGuiApplication. Without a reachable X display every service
    // answers "nothing" instead of failing.
    X11Desktop();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    const platform::Desktop& desktop() const;
    platform::PanelWindowHints& panelWindowHints();

private:
    struct Services;
    std::unique_ptr<Services> services_;
};

} // namespace platform::x11
