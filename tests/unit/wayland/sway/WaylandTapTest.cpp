// The Wayland keyboard tap with the real recognizer, over a fake sway:
// binding events and the overlay's keys become the gesture, Quorvex's
// bindings come and go with the tap, a taken combination is reported.
#include "FakeSway.h"

#include "Sources/KeyboardMonitor/KeyboardMonitor.h"
#include "platform/KeyboardHold.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/wayland/keys/WaylandEventTap.h"
#include "platform/wayland/keys/WaylandKeyboard.h"
#include "platform/wayland/sway/SwayIpc.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using fake::FakeSway;
using fake::processUntil;
using platform::wayland::WaylandEventTap;
using platform::wayland::sway::IpcMessage;
namespace ipc = platform::wayland::sway::ipc;
namespace event = platform::event;
using Cause = platform::TapFailure::Cause;

namespace {

// Modifier flags the tests pass to the key feed while the command modifier is held. A state
// without this bit, such as plain 0, tells the tap that the modifier has been let go.
constexpr std::uint64_t superFlag = 0x100000;
// Key code that goes with flagsChanged when the modifier itself moves. The new state is in the
// flags beside it, so {superLeft, 0} is a release.
constexpr std::int64_t superLeft = 55;

// The tap knows its own bindings by the command text. sway's nop does nothing, so the binding
// event is the whole effect of the key press. The mask and symbol are as sway would send them, but
// a payload without them still triggers, as the test with the control modifier shows.
const QByteArray nextEvent = R"({"change":"run","binding":{"command":"nop quorvex-next","event_state_mask":["Mod4"],
    "input_code":0,"symbol":"Tab","input_type":"keyboard"}})";
const QByteArray previousEvent = R"({"change":"run","binding":{"command":"nop quorvex-previous",
    "event_state_mask":["Shift","Mod4"],"input_code":0,"symbol":"Tab","input_type":"keyboard"}})";

// A keyboard whose every tap talks to a fresh fake sway with one shared
// configuration; it records every command run.
class FakeSwayKeyboard : public platform::Keyboard {
public:
    bool isProcessTrusted(bool) override { return true; }

    // The fake goes into the list before its client end is taken, so that it can already answer
    // while create() talks to it. The tap belongs to the caller; the keyboard keeps a weak
    // reference, through which the tests reach the overlay side of the same tap.
    std::unique_ptr<platform::EventTap> createEventTap(const platform::TriggerKeys& keys, platform::TapCallback callback,
                                                       platform::TapFailure& failure) override
    {
        sways.push_back(std::make_unique<FakeSway>([this](const IpcMessage& m) { return answer(m); }));
        auto ipc = std::make_unique<platform::wayland::sway::SwayIpc>(sways.back()->takeClientEnd());
        auto made = WaylandEventTap::create(std::move(ipc), {}, keys, std::move(callback), failure);
        if (made) {
            // Set before the monitor gets the tap, so the bound holds from the first session on.
            // The 20 s default is long enough to stay out of the way of tests that are not about
            // it.
            made->setOverlayBound(overlayBound);
            tap = made->weak();
        }
        return made;
    }

    platform::TapFailure probeTrigger(const platform::TriggerKeys&) override { return {}; }

    // Changes what the next configuration request is answered with. A running tap learns nothing
    // from this call alone: it takes a new tap, or a reload event sent afterwards.
    void setConfig(std::string text)
    {
        std::lock_guard lock(mutex);
        config = std::move(text);
    }

    // Returns a copy made under the lock, so a test can compare it while the fake goes on
    // answering. The list runs on over every tap made from this keyboard, which lets a test see
    // stop and start in one sequence.
    std::vector<std::string> commandsRun()
    {
        std::lock_guard lock(mutex);
        return commands;
    }

    // The fake behind the newest tap. At least one tap must have been asked for first, as the list
    // is empty until then.
    FakeSway& sway() { return *sways.back(); }
    WaylandEventTap* liveTap() { return tap.lock(); }

    std::chrono::milliseconds overlayBound = 20s;
    // To be set before the monitor starts, since the subscription is answered while the tap is
    // being made.
    QByteArray subscribeReply = R"({"success": true})";

private:
    // Plays sway's side of each request. Commands are recorded as whole payloads, so two bindings
    // sent in one message are one entry in commandsRun().
    std::optional<QByteArray> answer(const IpcMessage& m)
    {
        std::lock_guard lock(mutex);
        switch (m.type) {
        case ipc::subscribe:
            return subscribeReply;
        case ipc::getConfig:
            return QJsonDocumentLike(config);
        case ipc::runCommand: {
            commands.push_back(m.payload.toStdString());
            QByteArray results = "[";
            // sway answers with one result for each command of the message, so the count is the
            // number of semicolons plus one. bindBoth holds one semicolon and gets
            // [{"success":true},{"success":true}]; bindEscape holds none and gets a single result.
            for (qsizetype i = 0; i <= m.payload.count(';'); ++i)
                results += i ? R"(,{"success":true})" : R"({"success":true})";
            return results + "]";
        }
        default:
            return "{}";
        }
    }

    // Wraps the configuration text as sway's JSON reply. Newlines, quotes and backslashes are
    // escaped, which is what the configurations here need; other control characters would pass
    // through raw and make the JSON invalid. A line end in the text becomes the two characters \n.
    static QByteArray QJsonDocumentLike(const std::string& text)
    {
        QByteArray escaped;
        for (char c : text) {
            if (c == '\n')
                escaped += "\\n";
            else if (c == '"' || c == '\\')
                escaped += QByteArray("\\") + c;
            else
                escaped += c;
        }
        return R"({"config": ")" + escaped + R"("})";
    }

    // Declared ahead of the fakes on purpose of lifetime: members go in reverse order, so the
    // fakes, whose handler calls answer(), are destroyed while the lock, the configuration and the
    // command list still exist.
    std::mutex mutex;
    // Binds Mod4+Return and nothing else, so Tab, Shift+Tab and Escape with Mod4 are free unless a
    // test says otherwise.
    std::string config = "set $mod Mod4\nbindsym $mod+Return exec foot\n";
    std::vector<std::string> commands;
    std::vector<std::unique_ptr<FakeSway>> sways;
    platform::WeakRef<WaylandEventTap> tap;
};

// A compositor without sway's IPC: triggers come only through trigger() (its
// own binding running `quorvex --next`).
class NoSwayKeyboard : public platform::Keyboard {
public:
    bool isProcessTrusted(bool) override { return true; }
    // The null connection is what makes this a tap without sway: it has nothing to ask and nothing
    // to bind, and the tests call trigger() themselves.
    std::unique_ptr<platform::EventTap> createEventTap(const platform::TriggerKeys& keys, platform::TapCallback callback,
                                                       platform::TapFailure& failure) override
    {
        auto made = WaylandEventTap::create(nullptr, {}, keys, std::move(callback), failure);
        if (made) {
            // Both bounds are copied into the tap as it is made. A test that changes them has to
            // stop and start the monitor, or the running tap keeps the old ones.
            made->setReleaseDoubt(doubt, briefDoubt);
            tap = made->weak();
        }
        return made;
    }
    platform::TapFailure probeTrigger(const platform::TriggerKeys&) override { return {}; }
    WaylandEventTap* liveTap() { return tap.lock(); }

    // doubt applies when the overlay opened with the modifier shown as held, briefDoubt when it
    // opened with none. At 20 s neither runs out within a test's 200 ms of watching for silence.
    std::chrono::milliseconds doubt = 20s;
    std::chrono::milliseconds briefDoubt = 20s;

private:
    platform::WeakRef<WaylandEventTap> tap;
};

// One message with two commands, compared word for word with what the tap sends. With --no-repeat
// sway runs the binding once per press, so a held Tab does not flood the tap with events.
const std::string bindBoth = "bindsym --no-repeat Mod4+Tab nop quorvex-next; bindsym --no-repeat Mod4+Shift+Tab nop quorvex-previous";
const std::string unbindBoth = "unbindsym --no-repeat Mod4+Tab; unbindsym --no-repeat Mod4+Shift+Tab";
// Kept apart from the Tab pair because it has a shorter life: it is bound when a session opens and
// removed when the session ends.
const std::string bindEscape = "bindsym --no-repeat Mod4+Escape nop quorvex-cancel";
const std::string unbindEscape = "unbindsym --no-repeat Mod4+Escape";
const QByteArray cancelEvent = R"({"change":"run","binding":{"command":"nop quorvex-cancel","event_state_mask":["Mod4"],
    "input_code":0,"symbol":"Escape","input_type":"keyboard"}})";

// Runs a real KeyboardMonitor on the fake keyboard. Input enters by two ways, binding() for what
// sway sends and feed() for what the overlay's window sees, and both end in the monitor's
// callbacks, which write their names into ran. Tests take those names with next(), so the order
// and the number of notifications are checked together.
class WaylandTap : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitor = std::make_unique<KeyboardMonitor>(queue, keyboard);
        // Makes a callback that appends its own name. The name is a string literal, so the pointer
        // the callback keeps stays valid after SetUp() has returned.
        auto note = [this](const char* name) { return [this, name] { ran.push_back(name); }; };
        monitor->onModifierTab = note("onModifierTab");
        monitor->onModifierShiftTab = note("onModifierShiftTab");
        monitor->onModifierRelease = note("onModifierRelease");
        monitor->onTabWhileModifier = note("onTabWhileModifier");
        monitor->onShiftTabWhileModifier = note("onShiftTabWhileModifier");
        monitor->onEscape = note("onEscape");
        // Command is Mod4 in sway's terms, which is why the expected bindings name Mod4.
        monitor->setActiveModifier(ModifierKey::command);
    }

    void TearDown() override
    {
        // The monitor goes first, while the queue and the keyboard it was built on still exist.
        // The hold is state outside the fixture, so it is cleared for the next test even if this
        // one stopped in the middle of a session.
        monitor.reset();
        platform::keyboardhold::set(false);
    }

    // The commands are compared without waiting, so start() must have made the bindings by the
    // time it returns. A failed ASSERT here leaves this helper but not the calling test, which
    // goes on and reports its own failures.
    void startAndBind()
    {
        monitor->start();
        ASSERT_TRUE(monitor->isEnabled.get());
        ASSERT_EQ(keyboard.commandsRun(), std::vector<std::string>{bindBoth});
    }

    // Waits for the next `count` notifications and hands them over.
    std::vector<std::string> next(std::size_t count)
    {
        // An expectation, not an assertion: on a timeout the names that did arrive are still
        // returned, and the caller's comparison shows them.
        EXPECT_TRUE(processUntil([&] { return ran.size() >= count; })) << "had " << ran.size();
        std::vector<std::string> out;
        // Hands over everything collected, not just count names, so a surplus notification makes
        // the caller's comparison fail. The swap leaves ran empty, and the next call counts from
        // zero again.
        out.swap(ran);
        return out;
    }

    // Goes through the fake's socket, so the effect comes later and has to be waited for with
    // next() or processUntil(). Calls on feed() go straight to the tap.
    void binding(const QByteArray& payload) { keyboard.sway().sendEvent(ipc::bindingEvent, payload); }
    platform::wayland::KeyFeed& feed() { return *keyboard.liveTap(); }

    // The monitor is built on the queue and the keyboard, so both are declared before it and
    // outlive it.
    platform::qt::QtMainQueue queue;
    FakeSwayKeyboard keyboard;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::vector<std::string> ran;
};

} // namespace

// Follows one session from the opening trigger to the release, with Tab coming first from sway and
// then from the overlay.
TEST_F(WaylandTap, BindingsAndOverlayKeysMakeTheWholeGesture)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    EXPECT_TRUE(monitor->switcherActive());
    EXPECT_TRUE(platform::keyboardhold::active()) << "file work must wait for the session";

    // sway keeps binding the combination while the overlay has the keyboard.
    binding(previousEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onShiftTabWhileModifier"});
    // The overlay gets the keyboard with the modifier still down, so the session goes on and the
    // keys now come through the feed.
    feed().overlayFocused(superFlag);
    feed().overlayKey(event::keyDown, {event::keyTab, superFlag});
    // The key going up must count for nothing: the five calls on the feed give three
    // notifications, for Tab down, Shift+Tab down and the release.
    feed().overlayKey(event::keyUp, {event::keyTab, superFlag});
    feed().overlayKey(event::keyDown, {event::keyTab, superFlag | event::flagShift});
    feed().overlayKey(event::flagsChanged, {superLeft, 0});
    EXPECT_EQ(next(3), (std::vector<std::string>{"onTabWhileModifier", "onShiftTabWhileModifier", "onModifierRelease"}));
    // The session is over by the time the release has been reported, and the hold on file work
    // goes with it.
    EXPECT_EQ(monitor->session.get(), SessionState::idle);
    EXPECT_FALSE(platform::keyboardhold::active());
}

// The same event means two things: with no session it opens one from the other end, within a
// session it steps back and is reported as onShiftTabWhileModifier.
TEST_F(WaylandTap, ShiftTabOpensAtTheOtherEnd)
{
    startAndBind();
    binding(previousEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierShiftTab"});
}

// If the modifier goes up before the overlay has the keyboard, no key event tells of it. The
// modifier state that comes with the focus has to stand in for the missed release.
TEST_F(WaylandTap, ReleaseBeforeTheOverlayHadTheKeyboardConfirms)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    // Shift beside the modifier must not be mistaken for a change: what counts is that the command
    // bit is still set.
    feed().overlayFocused(superFlag | event::flagShift);
    EXPECT_TRUE(monitor->switcherActive()) << "still held: the session goes on";
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onTabWhileModifier"});

    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onTabWhileModifier"});
    // No modifier is held any more, so the choice is confirmed as by a normal release and not
    // cancelled.
    feed().overlayFocused(0);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierRelease"});
}

// After Escape the modifier is often still down. Its later release must not confirm anything, and
// the next trigger must open a fresh session.
TEST_F(WaylandTap, EscapeCancelsAndTheNextBindingOpensANewSession)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    feed().overlayFocused(superFlag);
    feed().overlayKey(event::keyDown, {event::keyEscape, superFlag});
    EXPECT_EQ(next(1), std::vector<std::string>{"onEscape"});
    // Keys the overlay still sees after the end belong to no session.
    feed().overlayKey(event::flagsChanged, {superLeft, 0});
    binding(nextEvent);
    // The exact comparison also covers the late release: had it been reported, onModifierRelease
    // would stand in front of this entry.
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
}

// An Escape typed before the overlay holds the keyboard would reach the
// application: sway takes it for us while a session lasts, and only then.
TEST_F(WaylandTap, TheSessionsEscapeIsSwaysWhileItLasts)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    // The Escape binding is sent without waiting for sway's answer, so the second command may
    // arrive after the notification and has to be waited for.
    EXPECT_TRUE(processUntil([&] { return keyboard.commandsRun().size() == 2; }));
    EXPECT_EQ(keyboard.commandsRun().back(), bindEscape);
    binding(cancelEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onEscape"});
    EXPECT_TRUE(processUntil([&] { return keyboard.commandsRun().size() == 3; }));
    EXPECT_EQ(keyboard.commandsRun().back(), unbindEscape);
    // Outside a session the binding is gone, and a late event of it is nothing.
    binding(cancelEvent);
    // Events are read in the order sent, so a lone onModifierTab shows that the late cancel before
    // it was read and dropped.
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    feed().overlayFocused(0);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierRelease"});
    monitor->stop();
    // Six commands: the Tab pair, twice Escape bound and removed for the two sessions, and the Tab
    // pair removed by stop().
    EXPECT_TRUE(processUntil([&] { return keyboard.commandsRun().size() == 6; }));
    EXPECT_EQ(keyboard.commandsRun(),
              (std::vector<std::string>{bindBoth, bindEscape, unbindEscape, bindEscape, unbindEscape, unbindBoth}));
}

// The user's line names the key through a variable, so $mod+Escape has to be resolved to
// Mod4+Escape before the tap can see that it is taken. The session then works without an Escape
// binding of its own.
TEST_F(WaylandTap, AUserBindingOfEscapeIsLeftAlone)
{
    keyboard.setConfig("set $mod Mod4\nbindsym $mod+Escape exec swaynag\n");
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    feed().overlayFocused(0);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierRelease"});
    // A whole session has passed and the list still holds the first command alone: neither a
    // binding that would replace the user's nor an unbinding that would remove it.
    EXPECT_EQ(keyboard.commandsRun(), std::vector<std::string>{bindBoth});
}

// Without the keyboard the overlay cannot see the release, so a session left open would have no
// end. Both ways into that state cancel with onEscape, since nothing shows that the user confirmed
// the choice.
TEST_F(WaylandTap, LosingTheKeyboardOrNeverGettingItEndsTheSession)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    feed().overlayFocused(superFlag);
    feed().overlayUnfocused();
    EXPECT_EQ(next(1), std::vector<std::string>{"onEscape"});
    EXPECT_FALSE(platform::keyboardhold::active());

    // Set on the live tap and before the trigger that opens the session. No overlayFocused()
    // follows, so after 50 ms the tap gives up and onEscape comes right behind onModifierTab.
    keyboard.liveTap()->setOverlayBound(50ms);
    binding(nextEvent);
    EXPECT_EQ(next(2), (std::vector<std::string>{"onModifierTab", "onEscape"}));
    EXPECT_FALSE(monitor->switcherActive());
}

TEST_F(WaylandTap, OtherBindingsAndMalformedEventsAreNotTriggers)
{
    startAndBind();
    // Each payload misses a real trigger in one way: a foreign command, a trailing space, a mouse
    // binding, another kind of change, a binding that is no object, and text that is no JSON.
    for (const QByteArray& payload : {
             QByteArray(R"({"change":"run","binding":{"command":"exec foot","input_type":"keyboard"}})"),
             QByteArray(R"({"change":"run","binding":{"command":"nop quorvex-next ","input_type":"keyboard"}})"),
             QByteArray(R"({"change":"run","binding":{"command":"nop quorvex-next","input_type":"mouse"}})"),
             QByteArray(R"({"change":"other","binding":{"command":"nop quorvex-next"}})"),
             QByteArray(R"({"change":"run","binding":"nop quorvex-next"})"),
             QByteArray("not json"),
         })
        binding(payload);
    // One of ours after them shows they were all read and passed over.
    binding(previousEvent);
    // The name tells more than that the event arrived. Had one of the payloads opened a session,
    // this one would have been reported as onShiftTabWhileModifier.
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierShiftTab"});
    EXPECT_TRUE(ran.empty());
}

// The lists are compared right after each call, so stop() and the monitor's destructor must both
// have removed the bindings before they return.
TEST_F(WaylandTap, StopTakesTheBindingsAwayAndHearsNothingMore)
{
    startAndBind();
    monitor->stop();
    EXPECT_EQ(keyboard.commandsRun(), (std::vector<std::string>{bindBoth, unbindBoth}));
    // Starting again makes a new tap with a new fake sway, but the command list is shared, so the
    // third entry follows the first two.
    monitor->start();
    EXPECT_EQ(keyboard.commandsRun(), (std::vector<std::string>{bindBoth, unbindBoth, bindBoth}));
    monitor.reset();
    EXPECT_EQ(keyboard.commandsRun(), (std::vector<std::string>{bindBoth, unbindBoth, bindBoth, unbindBoth}));
}

// Just one of the two combinations is taken here, yet neither is bound: the tap takes both
// directions or none.
TEST_F(WaylandTap, ATakenCombinationIsReportedAndNothingIsBound)
{
    keyboard.setConfig("set $mod Mod4\nbindsym $mod+Shift+Tab focus prev\n");
    monitor->start();
    EXPECT_FALSE(monitor->isEnabled.get());
    EXPECT_EQ(monitor->tapFailure.get(), (platform::TapFailure{Cause::combinationTaken, "sway"}));
    EXPECT_TRUE(keyboard.commandsRun().empty()) << "the user's binding must not be overwritten";
}

TEST_F(WaylandTap, TheUsersOwnQuorvexBindingIsTheTriggerAndIsLeftAlone)
{
    keyboard.setConfig("bindsym Mod4+Tab exec quorvex --next\n");
    monitor->start();
    ASSERT_TRUE(monitor->isEnabled.get()) << "not a taken combination";
    // The missing direction is still bound, so the user's single line is completed and not
    // replaced.
    EXPECT_EQ(keyboard.commandsRun(),
              std::vector<std::string>{"bindsym --no-repeat Mod4+Shift+Tab nop quorvex-previous"});
    // What `quorvex --next` from that binding hands the running Quorvex.
    keyboard.liveTap()->trigger(false);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    feed().overlayFocused(0);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierRelease"});

    monitor->stop();
    // Taking away follows what was bound, not what belongs to the trigger: an unbinding of
    // Mod4+Tab here would remove the user's own line.
    EXPECT_EQ(keyboard.commandsRun().back(), "unbindsym --no-repeat Mod4+Shift+Tab")
        << "the user's binding must stay";

    keyboard.setConfig("bindsym Mod4+Tab exec quorvex --next\nbindsym Mod4+Shift+Tab exec quorvex --previous\n");
    // The list already holds the commands of the first part, so the second part is judged by
    // whether it grows.
    const auto before = keyboard.commandsRun().size();
    monitor->start();
    ASSERT_TRUE(monitor->isEnabled.get());
    monitor->stop();
    EXPECT_EQ(keyboard.commandsRun().size(), before) << "nothing of ours to bind or take away";
}

// Changing the modifier on a running monitor takes effect at once. Mod1 is the option key's name
// in sway, so the configured line is harmless to the start with command and blocks the change to
// option.
TEST_F(WaylandTap, ChangingToATakenModifierLetsGoAndAFreeOneBindsAgain)
{
    keyboard.setConfig("bindsym Mod1+Tab focus next\n");
    startAndBind();
    monitor->setActiveModifier(ModifierKey::option);
    EXPECT_EQ(monitor->tapFailure.get(), (platform::TapFailure{Cause::combinationTaken, "sway"}));
    EXPECT_FALSE(monitor->isEnabled.get());
    // The old bindings are given back even though the new ones cannot be made; otherwise sway
    // would keep catching Mod4+Tab for a monitor that no longer listens.
    EXPECT_EQ(keyboard.commandsRun(), (std::vector<std::string>{bindBoth, unbindBoth}));

    // No start() is needed here. A monitor stopped by a taken combination was not stopped by its
    // user, so a free modifier brings it back.
    monitor->setActiveModifier(ModifierKey::control);
    EXPECT_TRUE(monitor->isEnabled.get());
    EXPECT_EQ(keyboard.commandsRun().back(),
              "bindsym --no-repeat Control+Tab nop quorvex-next; bindsym --no-repeat Control+Shift+Tab nop quorvex-previous");
    binding(R"({"change":"run","binding":{"command":"nop quorvex-next","input_type":"keyboard"}})");
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    // The feed speaks in flags and key codes of the active modifier, so control's values take the
    // place of superFlag and superLeft.
    feed().overlayFocused(0x40000);
    feed().overlayKey(event::flagsChanged, {59, 0});
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierRelease"});
}

// With the connection gone no further binding event can come, so the open session is cancelled and
// the monitor reports itself off.
TEST_F(WaylandTap, SwayVanishingMidSessionEndsItAndSaysSo)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    keyboard.sway().vanish();
    EXPECT_EQ(next(1), std::vector<std::string>{"onEscape"});
    // The callback and the change of isEnabled may come one after the other, so the second is
    // waited for as well.
    EXPECT_TRUE(processUntil([&] { return !monitor->isEnabled.get(); }));
    EXPECT_EQ(monitor->tapFailure.get(), (platform::TapFailure{Cause::compositorSilent, "sway"}));
    EXPECT_FALSE(platform::keyboardhold::active());
    // Stopping must also work with nobody at the other end, where the unbinding can get no answer.
    monitor->stop();
}

// The socket stays open here: the event alone has to end the session, without waiting for the
// connection to break.
TEST_F(WaylandTap, SwayShutdownEventEndsTheSessionToo)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    keyboard.sway().sendEvent(ipc::shutdownEvent, R"({"change":"exit"})");
    EXPECT_EQ(next(1), std::vector<std::string>{"onEscape"});
    EXPECT_FALSE(monitor->isEnabled.get());
}

TEST_F(WaylandTap, AReloadDropsOurBindingsAndTheyAreMadeAgainIfStillFree)
{
    startAndBind();
    // Workspace changes are no reason to touch the bindings.
    keyboard.sway().sendEvent(ipc::workspaceEvent, R"({"change":"focus"})");
    keyboard.sway().sendEvent(ipc::workspaceEvent, R"({"change":"reload","old":null,"current":null})");
    EXPECT_TRUE(processUntil([&] { return keyboard.commandsRun().size() == 2; }));
    // Exactly two entries: the focus change caused no command, and no unbinding comes between the
    // two, because the reload has already dropped the old bindings.
    EXPECT_EQ(keyboard.commandsRun(), (std::vector<std::string>{bindBoth, bindBoth}));
    EXPECT_TRUE(monitor->isEnabled.get());

    // The reloaded configuration binds the combination itself now.
    keyboard.setConfig("bindsym Mod4+Tab focus next\n");
    // Sent after the configuration was replaced, since the event is what makes the tap read it
    // again.
    keyboard.sway().sendEvent(ipc::workspaceEvent, R"({"change":"reload"})");
    EXPECT_TRUE(processUntil([&] { return !monitor->isEnabled.get(); }));
    EXPECT_EQ(monitor->tapFailure.get(), (platform::TapFailure{Cause::combinationTaken, "sway"}));
    EXPECT_EQ(keyboard.commandsRun().size(), 2u) << "nothing of ours is left to remove, nothing is bound";
    monitor->stop();
    EXPECT_EQ(keyboard.commandsRun().size(), 2u);
}

// Without the subscription no binding event would ever arrive. Binding the keys all the same would
// take Tab away from the user and give nothing for it.
TEST_F(WaylandTap, ASwayThatRefusesTheEventsIsReportedAndNothingIsBound)
{
    keyboard.subscribeReply = R"({"success": false, "error": "true"})";
    monitor->start();
    EXPECT_FALSE(monitor->isEnabled.get());
    EXPECT_EQ(monitor->tapFailure.get(), (platform::TapFailure{Cause::compositorSilent, "sway"}));
    EXPECT_TRUE(keyboard.commandsRun().empty());
}

// Rebinding asks sway for its configuration, which would hold up the keys of a running session.
// The reload is therefore remembered and dealt with after the release.
TEST_F(WaylandTap, AReloadDuringASessionIsAnsweredOnceTheSessionEnds)
{
    startAndBind();
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierTab"});
    keyboard.sway().sendEvent(ipc::workspaceEvent, R"({"change":"reload"})");
    // A binding event after it shows the reload was read; nothing was asked.
    binding(nextEvent);
    EXPECT_EQ(next(1), std::vector<std::string>{"onTabWhileModifier"});
    const auto requestsInSession = keyboard.sway().requests().size();
    // Ours and the session's Escape, sent without waiting; nothing more.
    EXPECT_EQ(keyboard.commandsRun(), (std::vector<std::string>{bindBoth, bindEscape}));

    feed().overlayFocused(0);
    EXPECT_EQ(next(1), std::vector<std::string>{"onModifierRelease"});
    // The reload took the Escape binding away with the rest: nothing to undo.
    EXPECT_TRUE(processUntil([&] { return keyboard.commandsRun().size() == 3; }));
    // The third command is the renewed Tab pair. An unbinding of Escape in its place would name a
    // binding that the reload had already removed.
    EXPECT_EQ(keyboard.commandsRun().back(), bindBoth);
    EXPECT_GT(keyboard.sway().requests().size(), requestsInSession);
}

namespace {

// The same monitor over a tap without sway. No binding events exist here, so these tests turn on
// how far the overlay's own modifier reports can be believed.
class NoSwayTap : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitor = std::make_unique<KeyboardMonitor>(queue, keyboard);
        monitor->onModifierTab = [this] { ran.push_back("onModifierTab"); };
        monitor->onTabWhileModifier = [this] { ran.push_back("onTabWhileModifier"); };
        monitor->onModifierRelease = [this] { ran.push_back("onModifierRelease"); };
        monitor->onEscape = [this] { ran.push_back("onEscape"); };
        monitor->setActiveModifier(ModifierKey::command);
        monitor->start();
        ASSERT_TRUE(monitor->isEnabled.get());
    }

    void TearDown() override
    {
        monitor.reset();
        platform::keyboardhold::set(false);
    }

    // Opens a session and clears the record, so the tests count their notifications from zero.
    // Unlike next(), they leave later entries in ran, so the sizes they wait for add up.
    void open()
    {
        keyboard.liveTap()->trigger(false);
        ASSERT_TRUE(processUntil([&] { return ran.size() == 1; }));
        ASSERT_EQ(ran.front(), "onModifierTab");
        ran.clear();
    }

    platform::wayland::KeyFeed& feed() { return *keyboard.liveTap(); }

    platform::qt::QtMainQueue queue;
    NoSwayKeyboard keyboard;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::vector<std::string> ran;
};

} // namespace

// labwc's focus-in claims no modifier while a virtual keyboard holds Super:
// the claim is not believed until the keyboard in use says so.
TEST_F(NoSwayTap, AFocusThatClaimsTheReleaseWaitsForTheKeyboardInUse)
{
    open();
    // Tells the tap that the modifier was seen held as the overlay opened, which selects the long
    // bound. The focus claiming 0 right after it contradicts this and starts the doubt.
    feed().overlayOpening(superFlag);
    feed().overlayFocused(0);
    EXPECT_FALSE(processUntil([&] { return !ran.empty(); }, 200ms)) << "confirmed on the focus-in's word alone";
    EXPECT_TRUE(monitor->switcherActive());
    // The binding ran again: held after all; a later state of the same word
    // then is the release.
    keyboard.liveTap()->trigger(false);
    ASSERT_TRUE(processUntil([&] { return ran.size() == 1; }));
    EXPECT_EQ(ran.back(), "onTabWhileModifier");
    // The same claim as the focus made, but from a later modifier report, and now it ends the
    // session at once.
    feed().overlayModifiers(0);
    ASSERT_TRUE(processUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran.back(), "onModifierRelease");
}

TEST_F(NoSwayTap, ALaterStateSettlesTheDoubtEitherWay)
{
    open();
    feed().overlayOpening(superFlag);
    feed().overlayFocused(0);
    // The later report says the modifier is held, so the doubt ends in favour of the session and
    // Escape still cancels it.
    feed().overlayModifiers(superFlag);
    EXPECT_FALSE(processUntil([&] { return !ran.empty(); }, 200ms));
    EXPECT_TRUE(monitor->switcherActive()) << "held, as the keyboard in use says";
    feed().overlayKey(event::keyDown, {event::keyEscape, superFlag});
    ASSERT_TRUE(processUntil([&] { return ran.size() == 1; }));
    EXPECT_EQ(ran.back(), "onEscape");
}

// Where nothing showed a virtual keyboard holding the modifier, silence
// soon settles it: the release was a real flick. Keys at the strip keep the
// session meanwhile.
TEST_F(NoSwayTap, WithoutAVirtualKeyboardSeenTheDoubtIsBrief)
{
    // Only the brief bound is shortened. The restart passes it to a new tap, since the one from
    // SetUp() was made with 20 s.
    keyboard.briefDoubt = 150ms;
    monitor->stop();
    monitor->start();
    open();
    feed().overlayOpening(0);
    feed().overlayFocused(0);
    // Tab counts although its flags show no modifier: during the doubt the session is still open.
    // The release follows when the 150 ms have run out.
    feed().overlayKey(event::keyDown, {event::keyTab, 0});
    ASSERT_TRUE(processUntil([&] { return ran.size() == 1; }));
    EXPECT_EQ(ran.back(), "onTabWhileModifier");
    ASSERT_TRUE(processUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran.back(), "onModifierRelease");
}

TEST_F(NoSwayTap, TheDoubtIsBounded)
{
    // The counterpart of the brief case: the long bound is shortened and the brief one stays at 20
    // s, so the release that follows comes from the long one.
    keyboard.doubt = 50ms;
    monitor->stop();
    monitor->start();
    open();
    feed().overlayOpening(superFlag);
    feed().overlayFocused(0);
    ASSERT_TRUE(processUntil([&] { return ran.size() == 1; }));
    EXPECT_EQ(ran.back(), "onModifierRelease");
}

// A SWAYSOCK nobody listens on (sway has ended, or it is another session's)
// is said as such, at start and when a modifier is tried.
TEST(WaylandKeyboardSocket, ARefusedOrMissingSocketIsSaidAsSuch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string stale = dir.filePath(QStringLiteral("sway-ipc.stale.sock")).toStdString();
    {
        // Bound and closed, never listening: a connection is refused.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        // The path is copied with its terminating zero, hence the extra byte.
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, stale.c_str(), stale.size() + 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        // Closing the descriptor does not remove the socket's file. The path still exists and
        // connecting to it is refused, unlike the second path, where there is no file at all.
        close(fd);
    }
    const std::string missing = dir.filePath(QStringLiteral("sway-ipc.gone.sock")).toStdString();
    // A cause of its own, distinct from compositorSilent, which stands for a sway that was reached
    // and then failed to serve.
    const platform::TapFailure unreachable{Cause::compositorUnreachable, "sway"};
    const platform::TriggerKeys keys{superFlag, superLeft, 54};
    for (const std::string& path : {stale, missing}) {
        SCOPED_TRACE(path);
        platform::wayland::WaylandKeyboard keyboard(path);
        platform::TapFailure failure;
        const auto tap = keyboard.createEventTap(keys, [](std::uint32_t, const platform::KeyEvent&) {
            return platform::TapResult::pass;
        }, failure);
        EXPECT_EQ(tap, nullptr);
        EXPECT_EQ(failure, unreachable);
        // Trying out a modifier has to give the same reason as creating the tap, so the user reads
        // one explanation in both places.
        EXPECT_EQ(keyboard.probeTrigger(keys), unreachable);
    }
}
