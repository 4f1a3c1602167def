/*
 * Sends simulated key events to a monitor and checks whether an application still receives each
 * one, which notification it posts and which state follows. A table covers single steps from idle,
 * armed and active, and the sequence tests cover what depends on several events, such as two held
 * keys or a monitor destroyed with work still queued. Each test starts the monitor before sending
 * anything. Notifications are posted rather than run inside send(), so the tests must drain the
 * queue to see them.
 */
#include "tests/unit/keyboard/KeyboardFixture.h"

namespace {

constexpr std::uint64_t opt = 0x80000;
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t cmd = 0x100000;
constexpr std::int64_t optL = 58, optR = 61, cmdL = 55, shiftL = 56, keyA = 0;
// Here flags is an event type, while Row::flags holds the modifier bits that come with an event.
constexpr std::uint32_t down = event::keyDown, up = event::keyUp, flags = event::flagsChanged;

// One step: from a given state, an event comes in, and the row says what is posted, whether the
// event passes on to applications and which state results. A Tab is judged by the flags it
// carries, not by the earlier state: with the Option bit it opens a session even from idle, and
// without it an armed monitor lets it through.
struct Row {
    RecognizerState from;
    std::uint32_t type;
    std::int64_t key;
    std::uint64_t flags;
    const char* posted; // "" for none
    bool passes;
    RecognizerState to;
};

using S = RecognizerState;

// GoogleTest finds this overload by argument lookup and uses it to print the parameter of a
// failing row in place of raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << toString(r.from) << " type " << r.type << " key " << r.key << " flags 0x" << std::hex << r.flags;
}

// With Option active: every row of the state table plus the cases the
// recognizer must ignore.
const Row rows[] = {
    {S::idle, flags, optL, opt, "", true, S::armed},
    {S::idle, flags, optL, 0, "", true, S::idle},
    {S::armed, flags, optR, opt, "", true, S::armed},
    {S::armed, flags, optL, 0, "", true, S::idle},
    {S::active, flags, optL, opt, "", true, S::active},
    {S::active, flags, optL, 0, "onModifierRelease", true, S::idle},
    {S::active, flags, optR, 0, "onModifierRelease", true, S::idle},
    {S::idle, down, event::keyTab, opt, "onModifierTab", false, S::active},
    {S::armed, down, event::keyTab, opt, "onModifierTab", false, S::active},
    {S::idle, down, event::keyTab, opt | shift, "onModifierShiftTab", false, S::active},
    {S::armed, down, event::keyTab, opt | shift, "onModifierShiftTab", false, S::active},
    {S::idle, down, event::keyTab, opt | cmd, "onModifierTab", false, S::active},
    {S::active, down, event::keyTab, opt, "onTabWhileModifier", false, S::active},
    {S::active, down, event::keyTab, opt | shift, "onShiftTabWhileModifier", false, S::active},
    {S::idle, down, event::keyTab, 0, "", true, S::idle},
    {S::armed, down, event::keyTab, 0, "", true, S::armed},
    {S::active, down, event::keyTab, shift, "", true, S::active},
    {S::armed, down, event::keyTab, cmd, "", true, S::armed},
    {S::active, down, event::keyEscape, opt, "onEscape", false, S::idle},
    {S::active, down, event::keyEscape, 0, "onEscape", false, S::idle},
    {S::idle, down, event::keyEscape, 0, "", true, S::idle},
    {S::armed, down, event::keyEscape, opt, "", true, S::armed},
    {S::active, flags, shiftL, opt | shift, "", true, S::active},
    {S::active, flags, cmdL, 0, "", true, S::active},
    {S::armed, flags, shiftL, 0, "", true, S::armed},
    {S::active, up, event::keyTab, opt, "", true, S::active},
    {S::active, up, event::keyEscape, opt, "", true, S::active},
    {S::armed, down, keyA, opt, "", true, S::armed},
    {S::active, down, keyA, opt, "", true, S::active},
    {S::active, 7, event::keyTab, opt, "", true, S::active},
};

class StateTable : public KeyboardFixture, public ::testing::WithParamInterface<Row> {};

// A release needs both an Option key code and a cleared Option bit. From active, key 61 with flags
// 0 ends the session although the setup pressed key 58, while key 55 with flags 0 changes nothing.
TEST_P(StateTable, DecidesFateNotificationAndNextState)
{
    const Row& r = GetParam();
    monitor->start();
    // The start state is reached through real events: an Option press arms the monitor, and a Tab
    // on top of that opens a session.
    if (r.from != S::idle)
        send(flags, optL, opt);
    if (r.from == S::active)
        send(down, event::keyTab, opt);
    // Throws away the onModifierTab that the setup itself posts for active rows, so that only the
    // tested event's notification is compared.
    drain();
    ASSERT_EQ(state(), r.from);

    const bool passed = send(r.type, r.key, r.flags);
    EXPECT_TRUE(ran.empty()) << "a notification must never run inside the event";
    EXPECT_EQ(passed, r.passes);
    EXPECT_EQ(state(), r.to) << "now " << toString(state());
    std::vector<std::string> expected;
    if (*r.posted)
        expected.push_back(r.posted);
    EXPECT_EQ(drain(), expected);
}

// Builds names such as "Idle_Flags58_524288_0" for the first row, where 524288 is 0x80000 in
// decimal. The index at the end keeps names unique, which GoogleTest requires, even if two rows
// describe the same event.
std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    const Row& r = info.param;
    std::string type = r.type == down ? "Down" : r.type == up ? "Up" : r.type == flags ? "Flags" : "Other";
    return std::string(toString(r.from)) + "_" + type + std::to_string(r.key) + "_" + std::to_string(r.flags) + "_"
        + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Option, StateTable, ::testing::ValuesIn(rows), rowName);

using Sequences = KeyboardFixture;

// Only the Tab presses are swallowed. The Tab release and both modifier changes must still reach
// applications, so they see the modifier go up as well as down.
TEST_F(Sequences, WholeGestureConsumesOnlyTheTabsAndNotifiesInOrder)
{
    monitor->start();
    EXPECT_TRUE(send(flags, optL, opt));
    EXPECT_FALSE(send(down, event::keyTab, opt));
    EXPECT_TRUE(send(up, event::keyTab, opt));
    EXPECT_FALSE(send(down, event::keyTab, opt | shift));
    EXPECT_TRUE(send(flags, optL, 0));
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onShiftTabWhileModifier", "onModifierRelease"}));
}

// The session ends when the Option bit clears, not when the key that began it goes up.
TEST_F(Sequences, BothOptionKeysHeldOnlyTheLastReleaseEndsTheSession)
{
    monitor->start();
    send(flags, optL, opt);
    send(flags, optR, opt);
    send(down, event::keyTab, opt);
    send(flags, optL, opt); // left up, right still down: flag stays set
    EXPECT_EQ(state(), S::active);
    EXPECT_EQ(drain(), std::vector<std::string>{"onModifierTab"});
    send(flags, optR, 0);
    EXPECT_EQ(drain(), std::vector<std::string>{"onModifierRelease"});
}

TEST_F(Sequences, EscapeThenTabWithModifierStillDownOpensANewSession)
{
    monitor->start();
    send(flags, optL, opt);
    send(down, event::keyTab, opt);
    EXPECT_FALSE(send(down, event::keyEscape, opt));
    EXPECT_EQ(state(), S::idle);
    // Escape left the state idle although Option is still down. No new modifier event is needed,
    // because the Tab carries the Option bit itself.
    EXPECT_FALSE(send(down, event::keyTab, opt));
    EXPECT_TRUE(send(flags, optL, 0));
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onEscape", "onModifierTab", "onModifierRelease"}));

    // Escape, then the release: nothing more is posted.
    send(flags, optL, opt);
    send(down, event::keyTab, opt);
    send(down, event::keyEscape, opt);
    // Escape has already ended the session, so this release finds the monitor idle and must not
    // add an onModifierRelease.
    send(flags, optL, 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onEscape"}));
}

TEST_F(Sequences, ModifierAlreadyHeldAtStartIsReleasedProperly)
{
    monitor->start();
    // No flags-changed event ever arrived for the held key.
    EXPECT_FALSE(send(down, event::keyTab, opt));
    // The Tab's own flags told the monitor that the modifier is down, which lets the later release
    // end the session.
    EXPECT_TRUE(monitor->modifierHeld());
    send(flags, optL, 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onModifierRelease"}));
}

TEST_F(Sequences, EachNotificationRunsInItsOwnTurnInPostOrder)
{
    monitor->start();
    send(down, event::keyTab, opt);
    send(down, event::keyTab, opt);
    // One queue entry per notification, so other queued work can run between two of them.
    EXPECT_EQ(queue.pending(), 2u);
    ASSERT_TRUE(queue.runOneTurn());
    EXPECT_EQ(ran, std::vector<std::string>{"onModifierTab"});
    ASSERT_TRUE(queue.runOneTurn());
    EXPECT_EQ(ran, (std::vector<std::string>{"onModifierTab", "onTabWhileModifier"}));
}

TEST_F(Sequences, CallbackIsReadWhenItsTurnComesNotAtTheEvent)
{
    monitor->start();
    send(down, event::keyTab, opt | shift);
    // The Shift choice was made at the event; the function is whatever is set now.
    monitor->onModifierShiftTab = [this] { ran.push_back("replacement"); };
    monitor->onModifierTab = [this] { ran.push_back("wrong: shift was captured"); };
    EXPECT_EQ(drain(), std::vector<std::string>{"replacement"});

    // The session opened above is still active, so the next Tab belongs to onTabWhileModifier, the
    // callback just cleared.
    monitor->onTabWhileModifier = nullptr;
    send(down, event::keyTab, opt);
    EXPECT_TRUE(drain().empty()) << "an unset callback does nothing";
}

TEST_F(Sequences, PostedWorkOutlivingTheMonitorDoesNothing)
{
    monitor->start();
    send(down, event::keyTab, opt);
    send(flags, optL, 0);
    monitor.reset();
    // Both entries, for the Tab and for the release, still take their turns after the monitor is
    // gone, but they must not touch it or call its callbacks.
    EXPECT_EQ(queue.drain(), 2);
    EXPECT_TRUE(ran.empty());
}

// Both ways out of a session, Escape and the modifier's release, must clear the tap's flag. If one
// left it set, the tap would go on acting as if a session were open.
TEST_F(Sequences, TapIsToldWhenASessionBeginsAndEnds)
{
    monitor->start();
    auto* tap = keyboard.currentTap();
    ASSERT_NE(tap, nullptr);
    send(down, event::keyTab, opt);
    EXPECT_TRUE(tap->sessionActive);
    send(down, event::keyEscape, opt);
    EXPECT_FALSE(tap->sessionActive);
    send(down, event::keyTab, opt);
    send(flags, optL, 0);
    EXPECT_FALSE(tap->sessionActive);
}

} // namespace
