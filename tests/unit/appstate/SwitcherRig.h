// An AppState on the simulated desktop, with a fake panel and the
// visibility flag writing into the desktop's ordered event log.
#pragma once

#include "Sources/AppState/AppState.h"
#include "Sources/AppState/PanelController.h"
#include "platform/sim/SimDesktop.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records its calls into the same log as the window raising.
class FakePanel : public PanelController {
public:
    explicit FakePanel(platform::sim::SimEventLog& log) : log_(log) {}
    void showPanel(AppState&) override { log_.add("showPanel"); }
    void hidePanel() override { log_.add("hidePanel"); }

private:
    platform::sim::SimEventLog& log_;
};

struct SwitcherRig {
    // Windows 101, 102, … of processes 11, 12, …, front-most first; each
    // window's element is "w<number>".
    void addWindows(int count)
    {
        for (int i = 0; i < count; ++i, ++windowsAdded) {
            const auto number = static_cast<std::uint32_t>(101 + windowsAdded);
            const auto pid = static_cast<std::int32_t>(11 + windowsAdded);
            sim.addWindow(
                platform::sim::SimWindow{number, pid, "App" + std::to_string(pid), "Window " + std::to_string(number)});
        }
    }

    AppState& makeAppState()
    {
        app = std::make_unique<AppState>(sim.desktop());
        app->panelController = panel;
        visibility = app->isSwitcherVisible.onDidSet(
            [this](const bool& v) { sim.events.add(std::string("isSwitcherVisible ") + (v ? "true" : "false")); });
        sim.events.clear();
        return *app;
    }

    std::vector<std::string> takeEvents() { return std::exchange(sim.events.entries, {}); }

    platform::sim::SimDesktop sim;
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>(sim.events);
    std::unique_ptr<AppState> app;
    platform::Subscription visibility;
    int windowsAdded = 0;
};
