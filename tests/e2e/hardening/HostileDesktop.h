// A private desktop with Quorvex running among hostile windows: the hostile
// client's windows, the test's own view of the catalogue through the same
// X11 services, gestures, and the checks every hardening test makes on
// Quorvex's output and on the keyboard.
#pragma once

#include "Sources/WindowManager/WindowManager.h"
#include "tests/e2e/support/XSession.h"
#include "platform/sim/SimDesktop.h"
#include "platform/x11/services/WindowServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// One window of the hostile client: its arguments, and whether the catalogue
// must list it (false: it may be left out, as too small, invisible, or owned
// by no regular application).
struct HostileWindow {
    std::string name;
    std::vector<std::string> args;
    bool listed;
};
const std::vector<HostileWindow>& hostileWindows();

struct TestWindow {
    Process process;
    xcb_window_t window = 0;
};

class HostileDesktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts Quorvex and waits until its keyboard tap is active.
    void launch(const std::vector<std::string>& extraEnv = {});
    bool printed(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Ends Quorvex with SIGTERM: it must stop its tap, exit with status 0 and
    // have printed nothing but the known lines (sanitizer reports included).
    void quitAndCheckOutput();
    // Quorvex's lines that are none of the known ones.
    std::vector<std::string> unexpectedLines() const;

    // The test client with these arguments; `wait`: until it has mapped its window.
    TestWindow spawnWindow(const std::vector<std::string>& args, bool wait = true);
    // The window a client announced, once it has.
    static std::optional<xcb_window_t> announced(const Process& client);
    // Every window of the hostile table, each once mapped.
    std::vector<TestWindow> spawnHostileWindows();

    // What Quorvex's catalogue holds right now, read through the same
    // services by the test itself, once two reads in a row agree.
    std::vector<WindowInfo> catalogue();

    // Holds the modifier, presses Tab `tabs` times (Shift+Tab when `backwards`),
    // then releases it, or presses Escape first when `escape`. `between` runs
    // after each key, e.g. to change the desktop in the middle of the gesture.
    void gesture(int tabs, bool escape, std::chrono::milliseconds pause, const std::function<void()>& between = {});
    // Lets the test's own services see each change of the active window as
    // Quorvex does, from its event loop: read only at a check, the changes in
    // between would all read as the last one and the order of use would differ.
    void followActivations(std::chrono::milliseconds during = std::chrono::milliseconds(0));
    // The keyboard is free again soon after a gesture.
    bool keyboardReleased();

    std::unique_ptr<XSession> session;
    std::unique_ptr<platform::x11::WindowServices> services;
    Process quorvex;

private:
    platform::sim::SimDesktop standIns_;
    // The test's own window services and catalogue, made afresh.
    void startServices();

    std::unique_ptr<WindowManager> manager_;
};

} // namespace e2e
