// The X11 keyboard tap end to end: a driver process runs the keyboard monitor
// on a private desktop while XTEST types into an xterm that records every
// byte it receives.
#include "tests/e2e/keyboard/TapFixture.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using namespace tapfixture;


// Pairs the modifier name handed to the driver with the key XTEST presses, because the two differ:
// "Command" goes with Super_L or Super_R, "Control" with Control_L or Control_R.
struct ModifierCase {
    std::string name;   // as the monitor stores it
    std::string keysym; // the key the test holds
};

void PrintTo(const ModifierCase& c, std::ostream* os)
{
    *os << c.name << " with " << c.keysym;
}

// Joins both fields so that two keys of one modifier would still get distinct test names, for
// example Command_Super_L. The underscore keeps the name within the characters GoogleTest accepts.
std::string caseName(const ::testing::TestParamInfo<ModifierCase>& info)
{
    return info.param.name + "_" + info.param.keysym;
}

class TapGesture : public KeyboardTap, public ::testing::WithParamInterface<ModifierCase> {};

// Runs two gestures against one recording. openGesture is told how many notifications precede it,
// 0 for the first gesture and 4 for the second, so the counts waited for are running totals and
// must be raised together if a step is added.
TEST_P(TapGesture, TakesOnlyTheGesturesKeysAndNotifiesInOrder)
{
    const std::string mod = GetParam().keysym;
    openRecorder();
    startDriver({GetParam().name});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    EXPECT_EQ(output().front(), activeLine) << "a trusted start prints only the active line";

    // Outside a gesture Tab, Shift+Tab and Escape belong to the application.
    session.tap("Tab");
    session.keyDown("Shift_L");
    session.tap("Tab");
    session.keyUp("Shift_L");
    session.tap("Escape");
    // Tab arrives as \t, Shift+Tab as ESC [ Z and Escape as ESC. The literal is split before the a
    // because a is a hex digit and would otherwise be read as part of the \x1b escape.
    EXPECT_EQ(typedThrough("a"), "\t\x1b[Z\x1b" "a");

    // Hold, Tab, Tab, Shift+Tab, release: the later keys follow without
    // waiting, so both ways of delivery and the hand-over between them count.
    openGesture(mod, 0);
    session.tap("Tab");
    session.keyDown("Shift_L");
    session.tap("Tab");
    session.keyUp("Shift_L");
    session.keyUp(mod);
    ASSERT_TRUE(waitForNotifications(4)) << driver.output();

    // Hold, Shift+Tab, Escape, release.
    openGesture(mod, 4, true);
    session.tap("Escape");
    session.keyUp(mod);
    // Until the tap has seen Escape it holds the keyboard, and what is typed
    // meanwhile is lost, as for any key pressed during a gesture.
    ASSERT_TRUE(waitForNotifications(6)) << driver.output();
    // The recording is cumulative: the text from before the gestures comes back with only b added,
    // so any byte between a and b would be a gesture key that got through.
    EXPECT_EQ(typedThrough("b"), "\t\x1b[Z\x1b" "ab") << "a gesture key leaked to the application";

    // The second gesture ends at Escape, so letting go of the modifier afterwards adds no
    // onModifierRelease.
    EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onTabWhileModifier", "onShiftTabWhileModifier",
                                      "onModifierRelease", "onModifierShiftTab", "onEscape"}));
    EXPECT_TRUE(session.keyboardGrabbable()) << "the keyboard stayed grabbed after the gesture";
}

INSTANTIATE_TEST_SUITE_P(Modifiers, TapGesture,
                         ::testing::Values(ModifierCase{"Command", "Super_L"}, ModifierCase{"Control", "Control_L"}),
                         caseName);

class TapHeldAtStart : public KeyboardTap, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(TapHeldAtStart, FirstTabOpensAndReleaseCloses)
{
    const std::string mod = GetParam().keysym;
    openRecorder();
    // The modifier goes down before the driver exists, so the tap gets no press event for it and
    // has to open the session from the Tab alone.
    session.keyDown(mod);
    startDriver({GetParam().name});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();

    session.tap("Tab");
    ASSERT_TRUE(waitForNotifications(1)) << driver.output();
    session.keyUp(mod);
    ASSERT_TRUE(waitForNotifications(2)) << driver.output();
    EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onModifierRelease"}));
    EXPECT_EQ(typedThrough("a"), "a");
}

INSTANTIATE_TEST_SUITE_P(RightHandModifiers, TapHeldAtStart,
                         ::testing::Values(ModifierCase{"Command", "Super_R"}, ModifierCase{"Control", "Control_R"}),
                         caseName);

TEST_F(KeyboardTap, KeysTheWindowManagerHoldsFailTheStartCleanly)
{
    // openbox's stock configuration binds Alt+Tab.
    startDriver({"Option"});
    ASSERT_TRUE(waitForLine(altTakenLine)) << driver.output();
    // Compares the whole output, so an extra line, or the cause printed before the failure, fails
    // the test too.
    EXPECT_EQ(output(), (Lines{failedLine, altTakenLine})) << "the cause, naming the window manager";
    EXPECT_TRUE(driver.running()) << "a refused grab ended the process";
    EXPECT_TRUE(session.keyboardGrabbable());

    driver.kill(SIGTERM);
    EXPECT_EQ(driver.wait(5s), 0);
}


// Presses and releases a key by keycode, for keys looked up by keysym value in the keymap. The
// sync makes the server process both events before the caller goes on.
void tapKeycode(e2e::XSession& session, xcb_keycode_t keycode)
{
    for (std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
        xcb_test_fake_input(session.connection(), type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    session.sync();
}

// Reads the modifier and button mask the server reports with the pointer position. A failed query
// yields 0, the same as nothing held, which makes the lock check below fail instead of passing
// unnoticed.
std::uint16_t modifierState(e2e::XSession& session)
{
    auto* reply = xcb_query_pointer_reply(session.connection(),
                                          xcb_query_pointer(session.connection(), session.root()), nullptr);
    const std::uint16_t mask = reply ? reply->mask : 0;
    free(reply);
    return mask;
}

constexpr xcb_keysym_t capsLock = 0xffe5;
constexpr xcb_keysym_t numLock = 0xff7f;

class TapLocks : public KeyboardTap, public ::testing::WithParamInterface<std::vector<xcb_keysym_t>> {};

// A passive X grab matches one exact modifier state, so Super with Caps Lock on is a different
// combination from Super alone. The locks are switched on after the tap has started, and the usual
// gesture must still be taken whole.
TEST_P(TapLocks, LockKeysDoNotLetTheGestureThrough)
{
    openRecorder();
    startDriver({"Command"});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    for (xcb_keysym_t lock : GetParam()) {
        const xcb_keycode_t keycode = keycodeOf(readKeymap(session), lock);
        ASSERT_NE(keycode, 0);
        tapKeycode(session, keycode);
    }
    // Mod4 is masked out so that only other modifiers count: Caps Lock alone leaves 0x02, which
    // passes, while an empty mask stops the test before it could succeed without a lock.
    ASSERT_NE(modifierState(session) & ~XCB_MOD_MASK_4, 0) << "no lock is on";

    openGesture("Super_L", 0);
    session.tap("Tab");
    session.keyUp("Super_L");
    ASSERT_TRUE(waitForNotifications(3)) << driver.output();
    EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onTabWhileModifier", "onModifierRelease"}));
    // Digits, which Caps Lock leaves alone.
    EXPECT_EQ(typedThrough("1"), "1");
}

INSTANTIATE_TEST_SUITE_P(Locks, TapLocks,
                         ::testing::Values(std::vector<xcb_keysym_t>{capsLock}, std::vector<xcb_keysym_t>{numLock},
                                           std::vector<xcb_keysym_t>{capsLock, numLock}),
                         [](const ::testing::TestParamInfo<std::vector<xcb_keysym_t>>& info) {
                             std::string name;
                             for (xcb_keysym_t lock : info.param)
                                 name += lock == capsLock ? "CapsLock" : "NumLock";
                             return name;
                         });

// The ways a tap can end during a gesture: stop leaves the driver process running, terminate lets
// it exit by itself with status 0, and kill gives it no chance to run any cleanup.
enum class Ending { stop, terminate, kill };

void PrintTo(Ending e, std::ostream* os)
{
    *os << (e == Ending::stop ? "stop()" : e == Ending::terminate ? "SIGTERM" : "SIGKILL");
}

class TapEnding : public KeyboardTap, public ::testing::WithParamInterface<Ending> {};

TEST_P(TapEnding, NoGrabOutlivesTheTap)
{
    openRecorder();
    startDriver({"Command"});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    openGesture("Super_L", 0);
    EXPECT_FALSE(session.keyboardGrabbable()) << "a gesture in progress holds the keyboard";

    switch (GetParam()) {
    case Ending::stop:
        driver.kill(SIGUSR1);
        ASSERT_TRUE(waitForLine(stoppedLine)) << driver.output();
        // Checked once, without waiting: the grab has to be gone by the time the stopped line can
        // be read.
        EXPECT_TRUE(session.keyboardGrabbable());
        break;
    case Ending::terminate:
        driver.kill(SIGTERM);
        EXPECT_EQ(driver.wait(5s), 0);
        EXPECT_TRUE(session.keyboardGrabbable());
        break;
    case Ending::kill:
        driver.kill(SIGKILL);
        ASSERT_TRUE(driver.wait(5s).has_value());
        // The server lets go when it sees the connection close.
        EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); }));
        break;
    }
    // The modifier stayed down while the tap ended. Letting go of it here must add no
    // notification, which the single onModifierTab expected below confirms.
    session.keyUp("Super_L");

    // Nothing is claimed any more: the gesture's keys reach the application.
    session.keyDown("Super_L");
    session.tap("Tab");
    session.keyUp("Super_L");
    EXPECT_EQ(typedThrough("a"), "\ta");
    EXPECT_EQ(notifications(), Lines{"onModifierTab"});

    // Only after a stop is there still a process to start the tap again in. The active line is
    // awaited a second time because the first start already printed it once.
    if (GetParam() == Ending::stop) {
        driver.kill(SIGUSR2);
        ASSERT_TRUE(waitForLine(activeLine, 2)) << driver.output();
        openGesture("Super_L", 1);
        session.keyUp("Super_L");
        ASSERT_TRUE(waitForNotifications(3)) << driver.output();
        EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onModifierTab", "onModifierRelease"}))
            << "after a stop the release of the old gesture must not count";
        EXPECT_EQ(typedThrough("b"), "\tab");
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, TapEnding, ::testing::Values(Ending::stop, Ending::terminate, Ending::kill),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             switch (info.param) {
                             case Ending::stop: return std::string("Stop");
                             case Ending::terminate: return std::string("Sigterm");
                             case Ending::kill: return std::string("Sigkill");
                             }
                             return std::string();
                         });

// Each SIGHUP moves the driver to the next modifier in its list, and after the last it returns to
// the first: Command, Control, Option, Command. The test waits for the modifier line before
// typing, since keys sent earlier could still meet the old grabs.
TEST_F(KeyboardTap, ChangingTheModifierMovesTheGrabs)
{
    openRecorder();
    startDriver({"Command", "Control", "Option"});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();

    // Unlike openGesture, this waits for no notification, so it suits chords whose Tab should go
    // to the application.
    auto chord = [&](const std::string& mod) {
        session.keyDown(mod);
        session.tap("Tab");
        session.keyUp(mod);
    };

    driver.kill(SIGHUP);
    ASSERT_TRUE(waitForLine("modifier Control")) << driver.output();
    chord("Super_L");
    EXPECT_EQ(typedThrough("a"), "\ta") << "the old modifier's Tab must be free again";
    openGesture("Control_L", 0);
    session.keyUp("Control_L");
    ASSERT_TRUE(waitForNotifications(2)) << driver.output();
    EXPECT_EQ(typedThrough("b"), "\tab");

    // openbox holds Alt+Tab: the tap claims nothing and says why.
    driver.kill(SIGHUP);
    ASSERT_TRUE(waitForLine("modifier Option")) << driver.output();
    EXPECT_EQ(count(altTakenLine), 1u) << driver.output();
    chord("Super_L");
    chord("Control_L");
    // Two more tabs, one from each chord: with Option refused, neither of the earlier modifiers
    // may still be grabbed.
    EXPECT_EQ(typedThrough("c"), "\tab\t\tc");
    EXPECT_TRUE(session.keyboardGrabbable());

    driver.kill(SIGHUP);
    ASSERT_TRUE(waitForLine("modifier Command")) << driver.output();
    // One line from the start and one from the return to Command. The move from Command to Control
    // printed none, as the tap was active throughout.
    EXPECT_EQ(count(activeLine), 2u) << "a free modifier brings the tap back without a restart";
    openGesture("Super_L", 2);
    session.keyUp("Super_L");
    ASSERT_TRUE(waitForNotifications(4)) << driver.output();
    EXPECT_EQ(typedThrough("d"), "\tab\t\tcd");
    EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onModifierRelease", "onModifierTab", "onModifierRelease"}));
    EXPECT_TRUE(driver.running());
}

// Moves Tab from its keycode to an unused one in a single mapping change.
xcb_keycode_t moveTab(e2e::XSession& session)
{
    xcb_connection_t* c = session.connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t oldCode = session.keycode("Tab");
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode,
                                                                              static_cast<std::uint8_t>(count)),
                                                 nullptr);
    if (!reply)
        return 0;
    const int per = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    // Finds a keycode's row in the flat reply: with a lowest keycode of 8 and 7 keysyms per
    // keycode, keycode 23 starts at index 105. The rows lie inside the reply, so it must not be
    // freed before the last use.
    auto symsOf = [&](int keycode) { return syms + (keycode - setup->min_keycode) * per; };
    int newCode = 0;
    // Searches only above Tab's keycode, so the range to rewrite starts at oldCode. newCode stays
    // 0, which callers take as failure, if no row is entirely empty.
    for (int k = oldCode + 1; k <= setup->max_keycode && !newCode; ++k) {
        bool empty = true;
        for (int j = 0; j < per; ++j)
            empty = empty && symsOf(k)[j] == 0;
        if (empty)
            newCode = k;
    }
    if (newCode) {
        // Copies the rows from oldCode to newCode inclusive, then puts Tab's row last and clears
        // the first. If Tab moves from 23 to 93, that is 71 rows, and the 69 between are written
        // back unchanged. One request covers them all, so no client sees a keymap without Tab or
        // with two.
        std::vector<xcb_keysym_t> block(symsOf(oldCode), symsOf(newCode + 1));
        std::copy(symsOf(oldCode), symsOf(oldCode + 1), block.end() - per);
        std::fill(block.begin(), block.begin() + per, 0);
        xcb_change_keyboard_mapping(c, static_cast<std::uint8_t>(newCode - oldCode + 1), oldCode,
                                    static_cast<std::uint8_t>(per), block.data());
        session.sync();
    }
    free(reply);
    return static_cast<xcb_keycode_t>(newCode);
}

TEST_F(KeyboardTap, AKeymapChangeRegrabsTheNewKeys)
{
    openRecorder();
    startDriver({"Command"});
    ASSERT_TRUE(waitForLine(activeLine)) << driver.output();
    const xcb_keycode_t oldTab = session.keycode("Tab");

    const xcb_keycode_t newTab = moveTab(session);
    ASSERT_NE(newTab, 0) << "no free keycode to move Tab to";
    ASSERT_EQ(session.keycode("Tab"), newTab);
    EXPECT_NE(newTab, oldTab);

    // The tap regrabs when it reads the change, which nothing announces: a
    // gesture tried before that gives its Tab to the application.
    std::string leaked;
    // Repeats a complete gesture until one is taken. Each miss adds a tab to the expected text, so
    // two misses followed by the plain Tab below give three tabs and then a.
    const bool taken = e2e::XSession::waitFor([&] {
        session.keyDown("Super_L");
        session.tap("Tab");
        session.keyUp("Super_L");
        if (waitForNotificationsWithin(2, 300ms))
            return true;
        leaked += "\t";
        return false;
    });
    ASSERT_TRUE(taken) << driver.output();
    session.tap("Tab");
    EXPECT_EQ(typedThrough("a"), leaked + "\ta");
    EXPECT_EQ(notifications(), (Lines{"onModifierTab", "onModifierRelease"}));
    EXPECT_EQ(count(reenabledLine), 0u) << "a keymap change is not a disabled tap";
}

} // namespace
