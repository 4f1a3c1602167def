// A window server whose lists, pictures and screens the tests set freely.
#pragma once

#include "platform/WindowServer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

// A well-formed window-list entry, for tests that do not care about the
// malformed ones; `entry()` gives the dictionary with every key present
// (the alpha key only when `alpha` is set).
struct SimWindow {
    std::uint32_t number = 0;
    std::int32_t pid = 0;
    std::string owner;
    std::string title;
    platform::Rect bounds{100, 100, 800, 600};
    std::int64_t layer = 0;
    std::optional<double> alpha = 1.0;
    bool onScreen = true;

    platform::Dict entry() const;
};

// A plain picture of the given pixel size.
platform::ImageRef makePicture(int width, int height, unsigned rgb = 0x3366aa);

class SimWindowServer : public platform::WindowServer {
public:
    platform::Value copyWindowList(std::uint32_t option) override;
    platform::ImageRef createWindowImage(std::uint32_t windowID) override;
    std::vector<platform::Rect> screens() override { return screenFrames; }
    std::optional<platform::Rect> mainScreen() override;

    // What each list option answers; an option without an entry answers nothing.
    std::map<std::uint32_t, platform::Value> lists;
    // Pictures per window; a window without one (or with a null one) cannot be captured.
    std::map<std::uint32_t, platform::ImageRef> images;
    // Primary first, bottom-left origin.
    std::vector<platform::Rect> screenFrames{platform::Rect{0, 0, 1920, 1080}};
    // Index into screenFrames of the screen the user works on.
    std::size_t mainScreenIndex = 0;

    // Records, in call order.
    std::vector<std::uint32_t> listRequests;
    std::vector<std::uint32_t> captures;
};

} // namespace platform::sim
