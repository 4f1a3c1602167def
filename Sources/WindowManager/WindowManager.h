// The window catalogue: the switchable windows in switcher order, the
// highlighted one, their thumbnails, and raising the chosen window.
#pragma once

#include "Sources/WindowManager/WindowInfo.h"
#include "platform/Desktop.h"
#include "platform/Observable.h"
#include "platform/WeakRef.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class WindowManager : public platform::ObservableObject {
public:
    explicit WindowManager(const platform::Desktop& desktop);

    platform::Published<std::vector<WindowInfo>> windows{*this, {}};
    platform::Published<std::int64_t> selectedIndex{*this, 0};

    static constexpr std::array<const char*, 6> excludedApps{
        "Quorvex", "Dock", "Window Server", "SystemUIServer", "Control Center", "Notification Center"};
    static constexpr double cacheTTL = 4.0;
    // Pictures taken per turn of the main queue once a refresh is out: a
    // few milliseconds, so keys pressed meanwhile wait for no more.
    static constexpr std::size_t picturesPerTurn = 12;
    // Seconds from a refresh to its first pictures: a frame at 60 Hz and a
    // little more.
    static constexpr double picturesDelay = 0.02;

    struct CachedThumb {
        platform::ImageRef image;
        platform::Rect bounds;
        double capturedAt = 0;
    };
    const std::unordered_map<std::uint32_t, CachedThumb>& thumbCache() const { return thumbCache_; }

    void refreshWindows(bool includeOtherSpaces = true, bool includeOtherScreens = true);

    void selectNext();
    void selectPrevious();
    void activateSelectedWindow();
    void activateWindow(const WindowInfo& window);
    platform::ImageRef getAppIcon(const WindowInfo& window);

private:
    struct WindowCandidate {
        std::uint32_t windowID = 0;
        std::int32_t ownerPID = 0;
        std::string ownerName;
        std::string windowName;
        platform::Rect bounds;
        bool isOnScreen = false;
    };
    struct FilterState {
        std::unordered_set<std::uint32_t> seenWindowIDs;
        std::unordered_map<std::int32_t, bool> regularAppCache;
    };

    // Only windows overlapping `screen` pass; window-list y turns into
    // screen y with the primary screen's height.
    struct ScreenTest {
        platform::Rect screen;
        double primaryHeight = 0;
    };

    // `entries` is a pass's window list already known to hold only
    // dictionaries; without a screen test every screen counts.
    void collectCandidates(const platform::List& entries, FilterState& state,
                           std::vector<WindowCandidate>& candidates, const std::optional<ScreenTest>& screenTest);
    bool isRegularApplication(std::int32_t pid, FilterState& state);
    const CachedThumb* reusableThumb(std::uint32_t windowID, const platform::Rect& bounds, double now) const;
    // The picture the cache holds, whatever its age or bounds.
    platform::ImageRef lastPicture(std::uint32_t windowID) const;
    struct PendingPicture {
        std::uint32_t windowID = 0;
        platform::Rect bounds;
    };
    void takePicturesLater(std::vector<PendingPicture> pending, double now);
    void takePictures(std::uint64_t generation, std::vector<PendingPicture> pending, double now);
    void showPictures(const std::unordered_map<std::uint32_t, platform::ImageRef>& fresh);
    platform::ImageRef generateThumbnail(std::uint32_t windowID, const platform::Rect& bounds);
    platform::AXElementRef findMatchingAXWindow(const std::vector<platform::AXElementRef>& elements,
                                                const WindowInfo& window);

    platform::Desktop desktop_;
    std::unordered_map<std::uint32_t, CachedThumb> thumbCache_;
    std::uint64_t pictureGeneration_ = 0;
    platform::Liveness liveness_;
};
