// The window server on a wlroots compositor: the toplevels as window-list
// entries, the most recently used first, their last pictures, and the
// outputs as screens.
#pragma once

#include "platform/WindowServer.h"

#include <chrono>
#include <cstdint>

namespace platform::xdg {
class DesktopEntries;
} // namespace platform::xdg

namespace platform::wayland {

class WaylandConnection;
class WindowPictures;
class WindowSnapshots;
struct WindowTable;

class WaylandWindowServer : public platform::WindowServer {
public:
    // How long the on-screen list waits for the compositor to say what it
    // will copy for the pictures asked for: from then on they are copied
    // from the next frame, before any panel of ours is drawn.
    static constexpr std::chrono::milliseconds kCopyWait{20};
    // How long the pictures asked for may keep the caller waiting.
    static constexpr std::chrono::milliseconds kPictureWait{100};

    WaylandWindowServer(WaylandConnection& conn, WindowSnapshots& snapshots, WindowPictures& pictures,
                        xdg::DesktopEntries& entries);

    platform::Value copyWindowList(std::uint32_t option) override;
    platform::ImageRef createWindowImage(std::uint32_t windowID) override;
    void prepareWindowImages(const std::vector<std::uint32_t>& windowIDs) override;
    std::vector<platform::Rect> screens() override;
    std::optional<platform::Rect> mainScreen() override;

private:
    void takeVisiblePictures(const WindowTable& table);

    WaylandConnection& conn_;
    WindowSnapshots& snapshots_;
    WindowPictures& pictures_;
    xdg::DesktopEntries& entries_;
    bool onScreenPassUnpaired_ = false;
};

} // namespace platform::wayland
