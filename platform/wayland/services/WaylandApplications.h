// Running applications on a wlroots compositor: processes known from the
// compositor's places, judged by the toplevels they own, with the icon of
// their application's desktop entry matched by app_id.
#pragma once

#include "platform/Applications.h"
#include "platform/Signal.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform::xdg {
class DesktopEntries;
class ThemedIcons;
} // namespace platform::xdg

namespace platform::wayland {

class WaylandActivator;
class WaylandConnection;
class WindowSnapshots;

class WaylandApplications : public platform::Applications {
public:
    static constexpr int kIconSize = 64;

    WaylandApplications(WaylandConnection& conn, WindowSnapshots& snapshots, WaylandActivator& activator,
                        xdg::DesktopEntries& entries, xdg::ThemedIcons& icons);

    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
    std::optional<platform::ActivationPolicy> activationPolicy(std::int32_t pid) override;
    int getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn) override;
    int setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t options) override;

    // The icon theme names an app_id may stand for, best first.
    std::vector<std::string> iconNames(const std::string& appId);
private:
    // Only what the theme already knows: a name not looked up yet is queued
    // and found by a later session.
    platform::ImageRef iconFor(const std::string& appId);
    // Asks the theme, in idle time, for the icons of windows that appeared,
    // so that a session finds them known.
    void lookUpNewIcons();

    WaylandConnection& conn_;
    WindowSnapshots& snapshots_;
    WaylandActivator& activator_;
    xdg::DesktopEntries& entries_;
    xdg::ThemedIcons& icons_;
    platform::Subscription changes_;
    std::unordered_set<std::string> lookedUp_;
    std::uint64_t entriesGeneration_ = 0;
};

} // namespace platform::wayland
