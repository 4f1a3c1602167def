// One switchable window as the switcher shows and activates it.
#pragma once

#include "platform/Geometry.h"
#include "platform/Image.h"

#include <cstdint>
#include <string>

struct WindowInfo {
    std::int64_t id = 0;           // position of its candidate in the refresh; unique within one list
    std::uint32_t windowID = 0;    // the window server's number (the X11 client window)
    std::int32_t ownerPID = 0;
    std::string ownerName;
    std::string windowName;        // empty when the window has no title
    platform::Rect bounds;         // top-left origin, y downward
    bool isOnScreen = false;
    platform::ImageRef thumbnail;  // every record of a refresh carries one

    // The same window, whatever else differs.
    bool operator==(const WindowInfo& other) const { return windowID == other.windowID; }
};
