// The window server on X11: the managed clients as window-list entries, the
// most recently activated first, their pictures, and the RandR monitors as
// screens.
#pragma once

#include "platform/WindowServer.h"

#include <cstdint>
#include <unordered_map>

namespace platform::xdg {
class DesktopEntries;
} // namespace platform::xdg

namespace platform::x11 {

class ClientScanner;
struct ClientSnapshot;
class PixmapTracker;
class FocusHistory;
class WindowCapture;
class X11Connection;

class X11WindowServer : public platform::WindowServer {
public:
    X11WindowServer(X11Connection& conn, ClientScanner& scanner, PixmapTracker& tracker, WindowCapture& capture,
                    xdg::DesktopEntries& entries, FocusHistory& history);

    platform::Value copyWindowList(std::uint32_t option) override;
    platform::ImageRef createWindowImage(std::uint32_t windowID) override;
    void prepareWindowImages(const std::vector<std::uint32_t>& windowIDs) override;
    std::vector<platform::Rect> screens() override;
    std::optional<platform::Rect> mainScreen() override;

private:
    // The scan a list is made from, and the pictures the screen gives at
    // each new scan.
    const ClientSnapshot& snapshotFor(std::uint32_t option);
    void seeFullyVisible(const ClientSnapshot& snapshot);

    X11Connection& conn_;
    ClientScanner& scanner_;
    PixmapTracker& tracker_;
    WindowCapture& capture_;
    bool onScreenScanUnpaired_ = false;
    std::uint64_t picturedSerial_ = 0;
    xdg::DesktopEntries& entries_;
    FocusHistory& history_;
    // Taken together by the last prepareWindowImages, each handed out once.
    std::unordered_map<std::uint32_t, platform::ImageRef> prepared_;
};

} // namespace platform::x11
