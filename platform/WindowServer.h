// The window server: window lists, pictures of single windows, and screens.
#pragma once

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Value.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Keys of one window-list entry and of its bounds dictionary.
namespace windowkey {
inline constexpr const char* number = "kCGWindowNumber";
inline constexpr const char* ownerPID = "kCGWindowOwnerPID";
inline constexpr const char* ownerName = "kCGWindowOwnerName";
inline constexpr const char* name = "kCGWindowName";
inline constexpr const char* layer = "kCGWindowLayer";
inline constexpr const char* bounds = "kCGWindowBounds";
inline constexpr const char* alpha = "kCGWindowAlpha";
inline constexpr const char* isOnScreen = "kCGWindowIsOnscreen";
inline constexpr const char* x = "X";
inline constexpr const char* y = "Y";
inline constexpr const char* width = "Width";
inline constexpr const char* height = "Height";
} // namespace windowkey

namespace windowlist {
// On the current desktop and not minimized, desktop elements left out.
constexpr std::uint32_t onScreenOnly = 17;
// Every managed window, desktop elements left out.
constexpr std::uint32_t all = 16;
} // namespace windowlist

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Front-most first; normally a List of Dicts keyed by windowkey, but the
    // caller must cope with anything, including nothing.
    virtual Value copyWindowList(std::uint32_t option) = 0;
    // A picture of that one window without its shadow, or none.
    virtual ImageRef createWindowImage(std::uint32_t windowID) = 0;
    // Pictures of these windows are about to be asked for, one by one: a
    // window server may take them all together now and hand each out once
    // when it is asked for. Doing nothing is always right.
    virtual void prepareWindowImages(const std::vector<std::uint32_t>& windowIDs) { static_cast<void>(windowIDs); }
    // Screen frames, primary first, in bottom-left-origin coordinates.
    virtual std::vector<Rect> screens() = 0;
    // The screen the user is working on (keyboard focus, else pointer); none
    // when there is no screen at all.
    virtual std::optional<Rect> mainScreen() = 0;
};

} // namespace platform
