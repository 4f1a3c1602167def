// When asking again for a window finishes the user's choice, and when it
// would take the focus back from them.
#include "platform/wayland/services/ActivationClaim.h"

#include <gtest/gtest.h>

using platform::wayland::ActivationClaim;
using Holder = ActivationClaim::Holder;

TEST(ActivationClaim, AsksAgainOnlyUntilTheTargetHadTheFocusOrSomeoneElseTookIt)
{
    struct Step {
        std::optional<std::uint32_t> activated;
        Holder holder;
        bool takenByOthers;
        bool askAgain;
    };
    // Each case is a run of focus changes seen by one claim, so a later step depends on the
    // earlier ones.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"not carried out yet", {{1, Holder::before, false, true}, {std::nullopt, Holder::nothing, false, true}}},
        {"done", {{5, Holder::target, false, false}}},
        {"the user chose another", {{1, Holder::before, false, true}, {9, Holder::other, true, false}}},
        {"back to the earlier window after the target", {{5, Holder::target, false, false},
                                                         {1, Holder::before, true, false}}},
        {"to an empty workspace after the target", {{5, Holder::target, false, false},
                                                    {std::nullopt, Holder::nothing, true, false}}},
    };
    for (const Case& c : cases) {
        ActivationClaim claim;
        // Asks for window 5 while window 1 has the focus. In the steps, 5 is therefore the target,
        // 1 the window before, 9 some other, and an empty optional means no window.
        claim.begin(5, 1);
        for (const Step& s : c.steps) {
            const Holder h = claim.see(s.activated);
            EXPECT_EQ(h, s.holder) << c.name;
            EXPECT_EQ(claim.takenByOthers(h), s.takenByOthers) << c.name;
            // Window 1 shows why the claim needs a memory. Seen first, it means the request is
            // still pending and worth repeating; seen after 5, it means the user went back, and
            // asking again would take the focus from them.
            EXPECT_EQ(claim.worthAskingAgain(h), s.askAgain) << c.name;
        }
    }
}

TEST(ActivationClaim, TargetThatWasAlreadyActivated)
{
    ActivationClaim claim;
    // Target and earlier window are the same here. Target must win, or the claim would wait for a
    // change that never comes.
    claim.begin(5, 5);
    EXPECT_EQ(claim.see(5), Holder::target);
    EXPECT_TRUE(claim.reached());
}
