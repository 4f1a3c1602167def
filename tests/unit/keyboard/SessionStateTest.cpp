// The one session state: what the recognizer makes of each event, and the
// tap's keyboard grab following it.
#include "tests/unit/keyboard/KeyboardFixture.h"

namespace {

constexpr std::uint64_t opt = 0x80000;
constexpr std::uint64_t cmd = 0x100000;
constexpr std::int64_t optL = 58, cmdL = 55;

// Starts the monitor for each test and records the session states it publishes from then on.
class Session : public KeyboardFixture {
protected:
    void SetUp() override
    {
        KeyboardFixture::SetUp();
        monitor->start();
        // Subscribed after start() and through onDidSet, which replays nothing, so published holds
        // only what the test's own events cause.
        sub = monitor->session.onDidSet([this](const SessionState& s) { published.push_back(s); });
    }

    // Needs a current tap, so it must not be called after stop(), when currentTap() is null.
    bool grabbing() const { return keyboard.currentTap()->sessionActive; }

    std::vector<SessionState> published;
    platform::Subscription sub;
};

// Published does not drop equal values, so the monitor has to avoid storing an unchanged state. Of
// the eight steps, the second, fourth and last repeat the state before them, which leaves five
// published values.
TEST_F(Session, TheGrabFollowsTheSessionAndOnlyChangesArePublished)
{
    struct Step {
        std::uint32_t type;
        std::int64_t key;
        std::uint64_t flags;
        SessionState after;
    };
    const Step steps[] = {
        {event::flagsChanged, optL, opt, SessionState::armed},
        {event::flagsChanged, optL, opt, SessionState::armed},
        {event::keyDown, event::keyTab, opt, SessionState::active},
        {event::keyDown, event::keyTab, opt, SessionState::active},
        {event::keyDown, event::keyEscape, opt, SessionState::idle},
        {event::keyDown, event::keyTab, opt, SessionState::active},
        {event::flagsChanged, optL, 0, SessionState::idle},
        {event::flagsChanged, optL, 0, SessionState::idle},
    };
    for (const Step& s : steps) {
        send(s.type, s.key, s.flags);
        EXPECT_EQ(monitor->session.get(), s.after) << "key " << s.key;
        // Checked after each step rather than at the end, so that a grab which lags behind the
        // state by one event is caught.
        EXPECT_EQ(grabbing(), s.after == SessionState::active) << "key " << s.key;
    }
    EXPECT_EQ(published, (std::vector<SessionState>{SessionState::armed, SessionState::active, SessionState::idle,
                                                    SessionState::active, SessionState::idle}));
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onTabWhileModifier", "onEscape", "onModifierTab",
                                                 "onModifierRelease"}));
}

// Two modifiers matter for a while: the tap's trigger switches to Command at once, but the open
// session still belongs to Option, which must be the one to end it. If the session followed the
// new key, the release of Option would go unnoticed and the grab would stay.
TEST_F(Session, AModifierChangedMidGestureLetsTheOldOneEndTheSession)
{
    send(event::flagsChanged, optL, opt);
    send(event::keyDown, event::keyTab, opt);
    monitor->setActiveModifier(ModifierKey::command);
    EXPECT_EQ(keyboard.currentTap()->trigger.flagMask, cmd) << "the tap claims the new key at once";
    EXPECT_FALSE(send(event::keyDown, event::keyTab, opt)) << "the session's own Tab still moves it";
    // Command goes down while the session is open. It passes through, and neither ends the session
    // nor starts another.
    EXPECT_TRUE(send(event::flagsChanged, cmdL, cmd)) << "the new modifier does not end it";
    EXPECT_EQ(monitor->session.get(), SessionState::active);

    // The key is Option, and the flags hold only the Command bit: Option has gone up while Command
    // is still down. That is enough to end the session.
    send(event::flagsChanged, optL, cmd);
    EXPECT_EQ(monitor->session.get(), SessionState::idle);
    EXPECT_FALSE(grabbing()) << "the grab must not outlive the release";
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onTabWhileModifier", "onModifierRelease"}));

    // The next gesture is the new modifier's.
    EXPECT_TRUE(send(event::keyDown, event::keyTab, opt));
    // With the session over, Option+Tab passes through as an ordinary key, and only Command+Tab
    // opens a session.
    EXPECT_FALSE(send(event::keyDown, event::keyTab, cmd));
    send(event::flagsChanged, cmdL, 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onModifierRelease"}));
}

TEST_F(Session, ACancelledSessionEndsLikeEscapeAndIsIgnoredOutsideOne)
{
    // In the idle state there is nothing to cancel, so no onEscape may be posted.
    send(event::sessionCancelled, 0, 0);
    EXPECT_TRUE(drain().empty());
    // No modifier press comes first; the Option bit on the Tab is enough to open the session.
    send(event::keyDown, event::keyTab, opt);
    send(event::sessionCancelled, 0, 0);
    EXPECT_EQ(monitor->session.get(), SessionState::idle);
    EXPECT_FALSE(grabbing());
    send(event::flagsChanged, optL, 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"onModifierTab", "onEscape"})) << "the release belongs to no session";
}

// Neither a failing tap nor a stop brings a modifier release with it, so the monitor must return
// to idle by itself in both cases.
TEST_F(Session, StopAndAFailedTapEndTheSessionAndTheGrab)
{
    send(event::keyDown, event::keyTab, opt);
    auto* tap = keyboard.currentTap();
    tap->fail({platform::TapFailure::Cause::combinationTaken, {}});
    EXPECT_EQ(monitor->session.get(), SessionState::idle);
    EXPECT_FALSE(tap->sessionActive);
    // An empty TapFailure stands for no failure, so this takes the earlier one back before the
    // next Tab.
    tap->fail({});
    send(event::keyDown, event::keyTab, opt);
    monitor->stop();
    EXPECT_EQ(monitor->session.get(), SessionState::idle);
    // The end must also reach subscribers, not just show up when the state is read.
    EXPECT_EQ(published.back(), SessionState::idle);
}

} // namespace
