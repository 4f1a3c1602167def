// The keyboard's hard cases as tables, on a real X server under openbox and
// IceWM: a flick, extra modifiers, a keymap change and a change of modifier
// in the middle of a gesture, and a combination another program holds.
// Whatever happens, a key either belongs to a session or reaches the
// application as it would without Quorvex, and the keyboard ends up free.
#include "tests/e2e/keyboard/TapFixture.h"

#include <csignal>

using namespace std::chrono_literals;
using namespace tapfixture;

namespace {

e2e::SessionOptions under(const std::string& windowManager)
{
    e2e::SessionOptions options;
    options.windowManagerProgram = windowManager;
    return options;
}

// Holds `modifiers` in order, taps Tab, lets go in reverse order.
void chord(e2e::XSession& session, const std::vector<std::string>& modifiers)
{
    for (const auto& m : modifiers)
        session.keyDown(m);
    session.tap("Tab");
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        session.keyUp(*it);
}

struct ChordCase {
    std::string windowManager;
    std::string modifier;               // as the monitor stores it
    std::vector<std::string> held;      // keys held for the Tab, in order
    std::vector<std::string> expected;  // notifications; none: the Tab is the application's
    std::string name;
};

void PrintTo(const ChordCase& c, std::ostream* os)
{
    *os << c.name;
}

class Chords : public KeyboardTap, public ::testing::WithParamInterface<ChordCase> {
protected:
    Chords() : KeyboardTap(under(GetParam().windowManager)) {}
};

TEST_P(Chords, OnlyTheExactCombinationOpensAndAnythingElseReachesTheApplicationUnchanged)
{
    const ChordCase& c = GetParam();
    openRecorder();
    // What the application gets without Quorvex.
    chord(session, c.held);
    const std::string alone = typedThrough("z");
    ASSERT_FALSE(HasFailure());

    startDriver({c.modifier});
    ASSERT_TRUE(e2e::XSession::waitFor([&] {
        const std::string out = driver.output();
        return out.find("[Quorvex] Event tap") != std::string::npos;
    })) << driver.output();

    chord(session, c.held);
    if (!c.expected.empty()) {
        ASSERT_TRUE(waitForNotifications(c.expected.size())) << driver.output();
    }
    const std::string with = typedThrough("y");
    EXPECT_EQ(notifications(), c.expected);
    EXPECT_EQ(with, alone + (c.expected.empty() ? alone.substr(0, alone.size() - 1) : "") + "y")
        << "the application must get the Tab exactly when no session took it";
    EXPECT_TRUE(session.keyboardGrabbable());
    EXPECT_TRUE(driver.running());
}

const Lines openedAndReleased = {"onModifierTab", "onModifierRelease"};
const Lines openedBackAndReleased = {"onModifierShiftTab", "onModifierRelease"};

INSTANTIATE_TEST_SUITE_P(
    ExtraModifiers, Chords,
    ::testing::Values(
        ChordCase{"openbox", "Command", {"Super_L"}, openedAndReleased, "openbox_Super"},
        ChordCase{"openbox", "Command", {"Super_L", "Shift_L"}, openedBackAndReleased, "openbox_SuperShift"},
        ChordCase{"openbox", "Command", {"Super_L", "Control_L"}, {}, "openbox_SuperCtrl"},
        ChordCase{"openbox", "Command", {"Control_L", "Super_L"}, {}, "openbox_CtrlSuper"},
        ChordCase{"openbox", "Control", {"Control_L", "Super_L"}, {}, "openbox_CtrlWithSuper"},
        ChordCase{"openbox", "Control", {"Control_L", "Shift_L"}, openedBackAndReleased, "openbox_CtrlShift"},
        ChordCase{"icewm", "Control", {"Control_L"}, openedAndReleased, "icewm_Ctrl"},
        ChordCase{"icewm", "Control", {"Control_L", "Super_L"}, {}, "icewm_CtrlWithSuper"},
        // IceWM holds Super itself: Quorvex opens nothing and says so.
        ChordCase{"icewm", "Command", {"Super_L"}, {}, "icewm_SuperHeldByIceWM"},
        ChordCase{"icewm", "Command", {"Super_L", "Control_L"}, {}, "icewm_SuperCtrlHeldByIceWM"}),
    [](const ::testing::TestParamInfo<ChordCase>& info) { return info.param.name; });

struct FlickCase {
    std::string modifier;
    std::string key;
    std::vector<std::string> strokes;
    Lines expected;
};

class Flicks : public KeyboardTap, public ::testing::WithParamInterface<FlickCase> {};

TEST_P(Flicks, AGestureInOneFlushIsOneWholeSession)
{
    const FlickCase& c = GetParam();
    openRecorder();
    startDriver({c.modifier});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    flick(c.strokes);
    ASSERT_TRUE(waitForNotifications(c.expected.size())) << driver.output();
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); }));
    EXPECT_EQ(typedThrough("a"), "a") << "a key of the flick reached the application";
    EXPECT_EQ(notifications(), c.expected);
}

// Escape pressed after Tab's release but before the tap has taken the
// keyboard is either the session's or the application's, never both: as the
// server had it when the keys came in one flush.
TEST_F(KeyboardTap, AnEscapeInTheSameFlushBelongsToOneSideOnly)
{
    openRecorder();
    startDriver({"Command"});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    flick({"+Super_L", "+Tab", "-Tab", "+Escape", "-Escape", "-Super_L"});
    ASSERT_TRUE(waitForNotifications(2)) << driver.output();
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); }));
    const std::string typed = typedThrough("a");
    if (typed == "\x1b" "a")
        EXPECT_EQ(notifications(), openedAndReleased) << "the application's Escape also ended the session";
    else
        EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onEscape"})) << "typed: " << typed;
}

INSTANTIATE_TEST_SUITE_P(
    OneFlush, Flicks,
    ::testing::Values(
        FlickCase{"Command", "Super_L", {"+Super_L", "+Tab", "-Tab", "-Super_L"}, openedAndReleased},
        FlickCase{"Command", "Super_L", {"+Super_L", "+Tab", "-Super_L", "-Tab"}, openedAndReleased},
        FlickCase{"Command", "Super_L", {"+Super_L", "+Tab", "-Tab", "+Tab", "-Tab", "-Super_L"},
                  {"onModifierTab", "onTabWhileModifier", "onModifierRelease"}},
        FlickCase{"Control", "Control_L", {"+Control_L", "+Tab", "-Tab", "-Control_L"}, openedAndReleased}),
    [](const ::testing::TestParamInfo<FlickCase>& info) { return "Case" + std::to_string(info.index); });

// A spare keycode's keysyms, or Tab moved to it: one keymap change.
struct KeymapChange {
    std::string name;
    bool movesTab;
};

class KeymapMidGesture : public KeyboardTap, public ::testing::WithParamInterface<KeymapChange> {};

TEST_P(KeymapMidGesture, TheReleaseQueuedBehindTheChangeStillEndsTheSession)
{
    openRecorder();
    startDriver({"Command"});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    openGesture("Super_L", 0);

    xcb_connection_t* c = session.connection();
    const xcb_keycode_t oldTab = session.keycode("Tab");
    const Keymap map = readKeymap(session);
    const xcb_keycode_t spare = spareKeycode(map);
    ASSERT_NE(spare, 0);
    const int per = map.per;
    std::vector<xcb_keysym_t> syms(static_cast<std::size_t>(per), 0);
    syms[0] = GetParam().movesTab ? 0xff09 : 0xffc6; // Tab, F9
    // The change and the release in one flush: nothing waits for the tap.
    xcb_change_keyboard_mapping(c, 1, spare, static_cast<std::uint8_t>(per), syms.data());
    if (GetParam().movesTab) {
        std::vector<xcb_keysym_t> none(static_cast<std::size_t>(per), 0);
        xcb_change_keyboard_mapping(c, 1, oldTab, static_cast<std::uint8_t>(per), none.data());
    }
    xcb_test_fake_input(c, XCB_KEY_RELEASE, session.keycode("Super_L"), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    session.sync();

    ASSERT_TRUE(waitForNotifications(2)) << driver.output();
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); })) << "the grab outlived the session";
    EXPECT_EQ(count(reenabledLine), 0u) << "delivery never paused";

    // The release came after the change, so the grabs have moved by now:
    // Tab, wherever it is, opens the next gesture.
    ASSERT_EQ(session.keycode("Tab"), GetParam().movesTab ? spare : oldTab);
    openGesture("Super_L", 2);
    session.keyUp("Super_L");
    ASSERT_TRUE(waitForNotifications(4)) << driver.output();
    session.tap("Tab");
    EXPECT_EQ(typedThrough("a"), "\ta");
    EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onModifierRelease", "onModifierTab", "onModifierRelease"}));
}

INSTANTIATE_TEST_SUITE_P(Changes, KeymapMidGesture,
                         ::testing::Values(KeymapChange{"SpareKey", false}, KeymapChange{"TabMoved", true}),
                         [](const ::testing::TestParamInfo<KeymapChange>& info) { return info.param.name; });

TEST_F(KeyboardTap, AModifierChangedMidGestureEndsWithTheOldOnesRelease)
{
    openRecorder();
    startDriver({"Command", "Control"});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    openGesture("Super_L", 0);
    driver.kill(SIGHUP);
    ASSERT_TRUE(waitForLine("modifier Control")) << driver.output();
    session.tap("Tab");
    session.keyUp("Super_L");
    ASSERT_TRUE(waitForNotifications(3)) << driver.output();
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); })) << "the grab stayed";

    openGesture("Control_L", 3);
    session.keyUp("Control_L");
    ASSERT_TRUE(waitForNotifications(5)) << driver.output();
    chord(session, {"Super_L"});
    EXPECT_EQ(typedThrough("a"), "\ta") << "the old modifier's Tab is the application's again";
    EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onTabWhileModifier", "onModifierRelease", "onModifierTab",
                                      "onModifierRelease"}));
}

struct TakenCase {
    std::string windowManager;
    std::string modifier;
    std::string key;
    std::string line; // the start of the line that says why
};

void PrintTo(const TakenCase& c, std::ostream* os)
{
    *os << c.modifier << " under " << c.windowManager;
}

class TakenChoice : public KeyboardTap, public ::testing::WithParamInterface<TakenCase> {
protected:
    TakenChoice() : KeyboardTap(under(GetParam().windowManager)) {}
};

TEST_P(TakenChoice, ATakenCombinationIsReportedAndAFreeOneWorksWithoutARestart)
{
    const TakenCase& c = GetParam();
    openRecorder();
    startDriver({"Control", c.modifier});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    driver.kill(SIGHUP);
    ASSERT_TRUE(waitForLine("modifier " + c.modifier)) << driver.output();
    std::size_t reasons = 0;
    for (const auto& l : output())
        reasons += l.starts_with(c.line);
    EXPECT_EQ(reasons, 1u) << driver.output();

    // The holder acts on it as it likes (openbox cycles focus); Quorvex
    // takes no part. What the application gets then is the Chords' business.
    chord(session, {c.key});
    session.sync();
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); }));
    EXPECT_TRUE(notifications().empty());

    driver.kill(SIGHUP);
    ASSERT_TRUE(waitForLine("modifier Control")) << driver.output();
    EXPECT_EQ(count(activeLine), 2u) << driver.output();
    openGesture("Control_L", 0);
    session.keyUp("Control_L");
    ASSERT_TRUE(waitForNotifications(2)) << driver.output();
    EXPECT_TRUE(driver.running());
}

INSTANTIATE_TEST_SUITE_P(
    Holders, TakenChoice,
    ::testing::Values(
        TakenCase{"openbox", "Option", "Alt_L", "[Quorvex] Event tap inactive \u2013 Alt+Tab is taken by another program (Openbox)"},
        TakenCase{"icewm", "Command", "Super_L",
                  "[Quorvex] Event tap inactive \u2013 the Super key is held by another program (IceWM"}),
    [](const ::testing::TestParamInfo<TakenCase>& info) {
        return info.param.windowManager + "_" + info.param.modifier;
    });

} // namespace
