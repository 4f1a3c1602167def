// Which X key events reach the recognizer, and with which flags: an ordinary
// key only as one of the tap's grabs took it, a modifier once per change.
#include "platform/x11/keyboard/KeyTracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::x11::kbd::KeyMap;
using platform::x11::kbd::KeyTracker;
using Path = KeyTracker::Path;
namespace event = platform::event;

constexpr xcb_keycode_t tab = 23, superL = 133, letter = 38;
constexpr std::uint16_t mod4 = XCB_MOD_MASK_4, control = XCB_MOD_MASK_CONTROL;

// Keycodes from 8: Tab at 23, "a" at 38, Super_L at 133 in Mod4.
KeyMap keyMap()
{
    std::vector<xcb_keysym_t> syms(256 - 8, 0);
    syms[tab - 8] = 0xff09;
    syms[letter - 8] = 'a';
    syms[superL - 8] = 0xffeb;
    std::vector<xcb_keycode_t> mods(8, 0);
    mods[6] = superL;
    return KeyMap(8, 1, syms, 1, mods);
}

struct Step {
    xcb_keycode_t keycode;
    bool press;
    xcb_timestamp_t time;
    Path path;
    std::uint16_t state;
    // none: nothing for the recognizer
    std::optional<std::uint32_t> type;
    std::uint64_t flags;
};

TEST(KeyTracker, OnlyGrabbedCopiesOfOrdinaryKeysAndOneCopyOfEachModifierChange)
{
    const KeyMap map = keyMap();
    const std::uint64_t super = 0x100000, ctrl = 0x40000;
    const Step steps[] = {
        // Super down, seen raw: a flags change; its echo: nothing.
        {superL, true, 1, Path::raw, 0, event::flagsChanged, super},
        {superL, true, 1, Path::grabbed, 0, std::nullopt, 0},
        // A Tab our grab took arrives both ways, in either order: the grabbed
        // copy is the one delivered, with the state it carries.
        {tab, true, 2, Path::raw, 0, std::nullopt, 0},
        {tab, true, 2, Path::grabbed, mod4, event::keyDown, super},
        {tab, false, 3, Path::grabbed, mod4, event::keyUp, super},
        {tab, false, 3, Path::raw, 0, std::nullopt, 0},
        // Super+Ctrl+Tab that no grab of ours matched went to the application.
        {tab, true, 4, Path::raw, 0, std::nullopt, 0},
        {tab, false, 5, Path::raw, 0, std::nullopt, 0},
        // During a session every key comes grabbed, with its state.
        {letter, true, 6, Path::grabbed, mod4 | control, event::keyDown, super | ctrl},
        // Super up twice: one change.
        {superL, false, 7, Path::grabbed, mod4, event::flagsChanged, 0},
        {superL, false, 8, Path::raw, 0, std::nullopt, 0},
    };
    KeyTracker tracker;
    std::uint8_t none[32] = {};
    tracker.seed(none);
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        const auto out = tracker.feed(map, s.keycode, s.press, s.time, s.path, s.state);
        ASSERT_EQ(out.has_value(), s.type.has_value());
        if (!out)
            continue;
        EXPECT_EQ(out->type, *s.type);
        EXPECT_EQ(out->event.flags, s.flags);
    }
}

TEST(KeyTracker, AForcedReleaseIsOneFlagsChangeAndTheLateRealOneIsNothing)
{
    const KeyMap map = keyMap();
    KeyTracker tracker;
    std::uint8_t none[32] = {};
    tracker.seed(none);
    tracker.feed(map, superL, true, 1, Path::raw);
    const auto forced = tracker.forceUp(map, superL);
    ASSERT_TRUE(forced.has_value());
    EXPECT_EQ(forced->type, event::flagsChanged);
    EXPECT_EQ(forced->event.keyCode, 55);
    EXPECT_EQ(forced->event.flags, 0u);
    EXPECT_FALSE(tracker.forceUp(map, superL).has_value());
    EXPECT_FALSE(tracker.feed(map, superL, false, 2, Path::raw).has_value());
}

} // namespace
