// `quorvex --next` and `--previous` over a real channel in a private folder:
// delivered in order to the running Quorvex, found under its Wayland or X
// name, and one line with status 1 when nothing runs, nothing answers or
// the running Quorvex cannot act on it.
#include "Sources/QuorvexApp/DisplayName.h"
#include "Sources/QuorvexApp/InstanceChannel.h"
#include "Sources/QuorvexApp/SingleInstance.h"
#include "Sources/QuorvexApp/TriggerRefusal.h"
#include "Sources/QuorvexApp/TriggerRequest.h"
#include "platform/sim/SimDesktop.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Plays both ends of a trigger inside one process. A test claims an InstanceChannel in the
// fixture's temporary folder and hands its listening descriptor to a SingleInstance, which becomes
// the running side. send() then runs instance::sendTrigger on a second thread while the test
// thread turns the Qt event loop, because the reply has to come from that loop. The claim has to
// succeed before the descriptor is used, and the channel must outlive the SingleInstance built on
// it. What comes back is a status and a line: 0 with an empty line when the handler accepted the
// trigger, 1 with a reason otherwise.
class Trigger : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the name has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/quorvex-trigger-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the sender on a thread while this one serves the channel.
    instance::TriggerResult send(const std::vector<std::string>& names, bool previous,
                                 std::chrono::milliseconds bound = 3s)
    {
        // The async policy forces a real thread. Under the default policy the call could be
        // deferred, wait_for would then never report ready, and the sender would not run until
        // get().
        auto sent = std::async(std::launch::async,
                               [&] { return instance::sendTrigger(dir, names, previous, bound); });
        // qWaitFor processes this thread's events between polls, which lets the channel answer.
        // Its 30 seconds lie well above the 3 second default bound, so the sender's own limit runs
        // out first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent.wait_for(0s) == std::future_status::ready; }, 30000));
        return sent.get();
    }

    std::string dir;
};

TEST_F(Trigger, TheRunningQuorvexGetsEachTriggerInOrder)
{
    // listensAs is the name the running side claims; the two display fields are what the sender
    // would find in its own environment.
    struct Case {
        const char* name;
        std::string listensAs;
        std::string waylandDisplay;
        std::string display;
    };
    // In the second case nothing listens under wayland-9, so the sender has to go on to the X
    // name. There ":3.0", and "unix:3" in the third case, must lead to the same channel as ":3".
    const Case cases[] = {
        {"on Wayland", instance::canonicalWaylandDisplay("wayland-1"), "wayland-1", ":0"},
        {"on X11 from a shell that also names a compositor", instance::canonicalDisplay(":3"), "wayland-9", ":3.0"},
        {"on X11", instance::canonicalDisplay(":3"), "", "unix:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instance::InstanceChannel running(dir, c.listensAs);
        ASSERT_EQ(running.claim(), instance::InstanceChannel::Claim::owner) << running.error();
        SingleInstance channel(running.listenFd());
        std::vector<bool> heard;
        // The empty string returned here means the trigger was carried out, and reaches the sender
        // as status 0 with no line.
        channel.setTriggerHandler([&heard](bool previous) {
            heard.push_back(previous);
            return std::string();
        });
        const auto names = instance::sessionNames(c.waylandDisplay, c.display);
        // Two equal triggers followed by a different one would show a repeat being merged as well
        // as a swapped order.
        for (const bool previous : {false, false, true}) {
            const auto result = send(names, previous);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.line, "");
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 30000));
        EXPECT_EQ(heard, (std::vector<bool>{false, false, true}));
    }
}

TEST_F(Trigger, WhatTheRunningQuorvexCannotActOnIsOneLineAndStatusOne)
{
    platform::sim::SimDesktop sim;
    // The failure is set before start(), so this monitor's attempt to take the keys fails. Its
    // modifier and the name "sway" both come back in the expected text, as "Super+Tab" and
    // "(sway)".
    KeyboardMonitor taken(sim.mainQueue, sim.keyboard);
    taken.setActiveModifier(ModifierKey::command);
    sim.keyboard.createFailure = {platform::TapFailure::Cause::combinationTaken, "sway"};
    taken.start();
    // Never started, which is what makes the second case report a stopped switcher instead of a
    // taken combination.
    KeyboardMonitor stopped(sim.mainQueue, sim.keyboard);

    struct Case {
        const char* name;
        std::function<std::string(bool)> handler; // none: no handler connected
        std::string line;
    };
    const Case cases[] = {
        {"keys taken on Wayland", [&](bool) { return triggerrefusal::onWayland(taken); },
         "Quorvex is running but cannot switch: Super+Tab is taken by another program (sway)."},
        {"switcher stopped on Wayland", [&](bool) { return triggerrefusal::onWayland(stopped); },
         "Quorvex is running but its switcher is stopped: press Start in its settings (quorvex --settings)."},
        {"X11", [](bool) { return triggerrefusal::onX11(ModifierKey::option); },
         "Quorvex on X11 sees Alt+Tab itself: --next and --previous are for the bindings of Wayland compositors."},
        {"no handler", {}, "Quorvex is running but takes no --next or --previous here."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instance::InstanceChannel running(dir, instance::canonicalWaylandDisplay("wayland-1"));
        ASSERT_EQ(running.claim(), instance::InstanceChannel::Claim::owner) << running.error();
        SingleInstance channel(running.listenFd());
        // An empty function is not passed on, so the last case gets the reply the channel gives
        // with no handler set.
        if (c.handler)
            channel.setTriggerHandler(c.handler);
        const auto result = send(instance::sessionNames("wayland-1", ""), false);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.line, c.line);
    }
}

TEST_F(Trigger, NothingRunningIsOneLineAndLeavesNothingBehind)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::string line;
    };
    const Case cases[] = {
        {"no Quorvex in this session", instance::sessionNames("wayland-1", ":0"),
         "Quorvex is not running in this session; start it first (quorvex)."},
        {"no session at all", instance::sessionNames("", ""),
         "Quorvex is not running: neither WAYLAND_DISPLAY nor DISPLAY is set."},
    };
    // One that ran and quit leaves nothing; its name answers like no Quorvex.
    {
        // The block's end destroys the owner before the first send, and :0 is also among the names
        // the first case looks for.
        instance::InstanceChannel gone(dir, instance::canonicalDisplay(":0"));
        ASSERT_EQ(gone.claim(), instance::InstanceChannel::Claim::owner);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = send(c.names, false);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.line, c.line);
        // Checked after each send, so neither the earlier owner nor the sender's own search may
        // leave a file in the folder.
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

TEST_F(Trigger, ARunningQuorvexThatDoesNotAnswerIsNamed)
{
    // Holds the lock and listens, but nothing reads the socket.
    instance::InstanceChannel stuck(dir, instance::canonicalWaylandDisplay("wayland-1"));
    ASSERT_EQ(stuck.claim(), instance::InstanceChannel::Claim::owner);
    // The short bound replaces the 3 second default, since this send can end only by running out
    // of time.
    const auto result = send(instance::sessionNames("wayland-1", ""), true, 300ms);
    EXPECT_EQ(result.status, 1);
    // The owner was claimed by this very process, so the pid in the line is the test's own.
    EXPECT_EQ(result.line, "Quorvex is running (pid " + std::to_string(getpid()) + ") but does not answer.");
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's event loop needs the application object, so it is made before any test waits with
    // qWaitFor or opens a channel.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
