// Whether an activation asks again or lets go, look by look at the focus:
// it finishes its own request and never undoes a move the user made.
#include "platform/x11/clients/FocusClaim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::x11::FocusClaim;
using platform::x11::FocusSample;
using Holder = FocusClaim::Holder;

// Replays scripted looks at the focus through one FocusClaim per scenario and compares its verdict
// on each. A scenario says how the request begins and lists its steps; a step holds what is seen,
// the active window and the focus path, next to the holder and the two decisions expected from it.
// The constants are made-up window ids that only need to differ from each other. The parameterised
// test runs each scenario as a case of its own.
constexpr xcb_window_t before = 0xA00001;  // active when the request was made
constexpr xcb_window_t target = 0xB00001;
constexpr xcb_window_t third = 0xC00001;   // a window the user goes to
constexpr xcb_window_t last = 0xD00001;    // used last on the workspace being shown
constexpr xcb_window_t stranger = 0xE00001; // focused by the window manager on the way
constexpr xcb_window_t hidden = 0xF00001;  // a window manager's own focus holder
constexpr xcb_window_t none = XCB_WINDOW_NONE;

struct Step {
    xcb_window_t active;
    // May be empty or hold several windows: with none active, {0x1234, target} counts as settling
    // because the target is on the path.
    std::vector<xcb_window_t> focusPath;
    Holder holder;
    bool takenByOthers;
    bool askAgain;
};

struct Scenario {
    std::string name;
    // When false, showingWorkspace() is not called and lastUsed goes unused, as in the scenario
    // that names a last window and still expects it to be other.
    bool workspace;        // the target's workspace is shown first
    xcb_window_t lastUsed; // the window used last there
    // With false, the target being active is enough, even while the keyboard is still on the
    // former window.
    bool takesFocus;
    std::vector<Step> steps;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class FocusClaimRules : public ::testing::TestWithParam<Scenario> {};

TEST_P(FocusClaimRules, EachLookDecides)
{
    const Scenario& s = GetParam();
    FocusClaim claim;
    claim.begin(target, before, s.takesFocus);
    // Comes after begin() and before the first look, so that a refocus caused by the workspace
    // switch can be told from the user's move.
    if (s.workspace)
        claim.showingWorkspace(s.lastUsed);
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        SCOPED_TRACE("look " + std::to_string(i));
        const Step& step = s.steps[i];
        // The claim remembers earlier looks, so the steps run in order on one object: the former
        // window holding the focus means ask again at first, but taken by others once the target
        // has been reached.
        const Holder holder = claim.see(FocusSample{step.active, step.focusPath});
        EXPECT_EQ(holder, step.holder);
        EXPECT_EQ(claim.takenByOthers(holder), step.takenByOthers);
        EXPECT_EQ(claim.worthAskingAgain(holder), step.askAgain);
    }
}

// After a workspace switch the last used window counts as a refocus even once the target was
// there, while a stranger does so only if it was seen before the target. The closing lambda names
// the cases, so scenario names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusClaimRules,
    ::testing::Values(
        Scenario{"StillWhereItWasThenThere",
                 false, none, true,
                 {{before, {before}, Holder::before, false, true}, {target, {target}, Holder::target, false, false}}},
        Scenario{"AClickOnAThirdWindowAfterwardsIsLeftAlone",
                 false, none, true,
                 {{target, {target}, Holder::target, false, false}, {third, {third}, Holder::other, true, false}}},
        Scenario{"GoingBackToTheFormerWindowIsTheUsersChoice",
                 false, none, true,
                 {{target, {target}, Holder::target, false, false}, {before, {before}, Holder::before, true, false}}},
        Scenario{"AnotherProgramActivatedFirst",
                 false, none, true,
                 {{third, {third}, Holder::other, true, false}}},
        Scenario{"OnNothing",
                 false, none, true,
                 {{none, {}, Holder::nothing, false, true}, {none, {hidden}, Holder::nothing, false, true}}},
        // The window manager moves the keyboard and the property one after the other.
        Scenario{"HalfWayThere",
                 false, none, true,
                 {{before, {target}, Holder::settling, false, true},
                  {none, {0x1234, target}, Holder::settling, false, true},
                  {target, {hidden}, Holder::settling, false, true},
                  {target, {}, Holder::nothing, false, true}}},
        Scenario{"NamedActiveWhileTheKeyboardIsStillOnTheFormerWindow",
                 false, none, true,
                 {{target, {before}, Holder::before, false, true}}},
        Scenario{"AWindowThatTakesNoInputIsThereOnceActive",
                 false, none, false,
                 {{target, {before}, Holder::target, false, false}}},
        Scenario{"TheLastUsedWindowOfTheWorkspaceTakesItBackEvenAfterwards",
                 true, last, true,
                 {{last, {last}, Holder::refocus, false, true},
                  {target, {target}, Holder::target, false, false},
                  {last, {last}, Holder::refocus, false, true},
                  {third, {third}, Holder::other, true, false}}},
        Scenario{"WhatTheWindowManagerFocusedOnTheWayIsItsRefocus",
                 true, none, true,
                 {{none, {hidden}, Holder::nothing, false, true},
                  {stranger, {stranger}, Holder::refocus, false, true},
                  {target, {target}, Holder::target, false, false},
                  {stranger, {stranger}, Holder::refocus, false, true}}},
        Scenario{"OnceThereANewWindowIsTheUsers",
                 true, last, true,
                 {{target, {target}, Holder::target, false, false}, {stranger, {stranger}, Holder::other, true, false}}},
        Scenario{"WithoutAWorkspaceSwitchNobodyIsARefocus",
                 false, last, true,
                 {{last, {last}, Holder::other, true, false}}}),
    [](const auto& info) { return info.param.name; });

} // namespace
