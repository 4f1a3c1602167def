// Quorvex's Tab bindings on a real headless sway: there once the tap runs,
// heard as binding events when Super+Tab is pressed, gone after stop and
// after SIGTERM, made again after a reload; a combination the configuration
// binds is reported and left to its owner.
#include "tests/e2e/wayland/support/SwaySession.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using e2e::Process;
using e2e::wayland::SwayOptions;
using e2e::wayland::SwaySession;

namespace {

const std::string baseConfig = "set $mod Mod4\n"
                               "bindsym $mod+Return exec foot\n"
                               "mode \"resize\" {\n  bindsym $mod+Tab mode default\n}\n";

bool hasLine(Process& p, const std::string& line)
{
    return p.output().find(line + "\n") != std::string::npos;
}

bool waitForLine(Process& p, const std::string& line)
{
    return SwaySession::waitFor([&] { return hasLine(p, line); }, 30s);
}

SwayOptions withConfig(const std::string& config)
{
    SwayOptions options;
    options.width = 1280;
    options.height = 720;
    options.config = config;
    return options;
}

// The tap driver, run as the session's user on sway's socket.
Process startDriver(SwaySession& sway)
{
    return sway.spawn({sway.install(QUORVEX_SWAY_TAP_DRIVER), sway.swaySocket()});
}

// Whether sway holds a binding of `combination`: removing it is the only
// question its IPC answers, so a found binding is gone afterwards.
bool bound(SwaySession& sway, const std::string& combination)
{
    const auto [status, reply] = sway.run({"swaymsg", "--", "unbindsym --no-repeat " + combination});
    if (status == 0)
        return true;
    EXPECT_NE(reply.find("Could not find binding"), std::string::npos) << reply;
    return false;
}

// Presses Super+Tab (with Shift when asked) through the virtual keyboard while
// swaymsg waits for the binding event; returns that event.
std::string pressAndHear(SwaySession& sway, bool shift)
{
    Process listener = sway.spawn({"swaymsg", "-t", "subscribe", R"(["binding"])"});
    // The subscription is in place once swaymsg has connected; pressing
    // again until it hears one keeps this free of timing assumptions.
    std::vector<std::string> keys{"-M", "logo"};
    if (shift)
        keys.insert(keys.end(), {"-M", "shift"});
    keys.insert(keys.end(), {"-s", "50", "-k", "Tab", "-s", "50"});
    if (shift)
        keys.insert(keys.end(), {"-m", "shift"});
    keys.insert(keys.end(), {"-m", "logo"});
    const bool heard = SwaySession::waitFor(
        [&] {
            if (!listener.running())
                return true;
            sway.keys(keys);
            return !listener.running();
        },
        30s);
    EXPECT_TRUE(heard) << "no binding event";
    return listener.output();
}

} // namespace

TEST(SwayBindings, AddedAtStartHeardAsBindingEventsAndRemovedAtStop)
{
    SwaySession sway(withConfig(baseConfig));
    Process driver = startDriver(sway);
    ASSERT_TRUE(waitForLine(driver, "enabled")) << driver.output();

    const std::string next = pressAndHear(sway, false);
    EXPECT_NE(next.find("nop quorvex-next"), std::string::npos) << next;
    EXPECT_TRUE(waitForLine(driver, "notify onModifierTab")) << driver.output();
    const std::string previous = pressAndHear(sway, true);
    EXPECT_NE(previous.find("nop quorvex-previous"), std::string::npos) << previous;
    EXPECT_TRUE(waitForLine(driver, "notify onShiftTabWhileModifier")) << driver.output();

    driver.kill(SIGUSR1);
    ASSERT_TRUE(waitForLine(driver, "stopped")) << driver.output();
    EXPECT_FALSE(bound(sway, "Mod4+Tab"));
    EXPECT_FALSE(bound(sway, "Mod4+Shift+Tab"));
    // The user's binding in another mode was never touched.
    EXPECT_TRUE(sway.command("mode resize"));
    EXPECT_TRUE(pressAndHear(sway, false).find("mode default") != std::string::npos);
}

TEST(SwayBindings, GoneAfterSigterm)
{
    SwaySession sway(withConfig(baseConfig));
    Process driver = startDriver(sway);
    ASSERT_TRUE(waitForLine(driver, "enabled")) << driver.output();
    driver.kill(SIGTERM);
    ASSERT_EQ(driver.wait(30s), 0) << driver.output();
    EXPECT_FALSE(bound(sway, "Mod4+Tab"));
    EXPECT_FALSE(bound(sway, "Mod4+Shift+Tab"));
}

TEST(SwayBindings, ATakenCombinationIsReportedAndKeepsItsOwner)
{
    SwaySession sway(withConfig(baseConfig + "bindsym $mod+Tab nop the-users-own\n"));
    Process driver = startDriver(sway);
    // Cause 1 is combinationTaken.
    ASSERT_TRUE(waitForLine(driver, "failure 1 sway")) << driver.output();
    const std::string heard = pressAndHear(sway, false);
    EXPECT_NE(heard.find("nop the-users-own"), std::string::npos) << heard;
    EXPECT_FALSE(hasLine(driver, "notify onModifierTab"));
}

TEST(SwayBindings, MadeAgainAfterSwayReloadsItsConfiguration)
{
    SwaySession sway(withConfig(baseConfig));
    Process driver = startDriver(sway);
    ASSERT_TRUE(waitForLine(driver, "enabled")) << driver.output();
    // A reload drops every binding made at run time.
    ASSERT_TRUE(sway.command("reload"));
    const std::string next = pressAndHear(sway, false);
    EXPECT_NE(next.find("nop quorvex-next"), std::string::npos) << next;
    EXPECT_TRUE(waitForLine(driver, "notify onModifierTab")) << driver.output();
}
