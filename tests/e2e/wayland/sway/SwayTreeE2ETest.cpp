// sway's tree read by Quorvex on a real headless sway: a terminal's place as
// sway shows it, and its move to the scratchpad seen from sway's events alone.
#include "tests/e2e/wayland/support/SwaySession.h"

#include "platform/wayland/sway/SwayTree.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using e2e::Process;
using e2e::wayland::SwayOptions;
using e2e::wayland::SwaySession;
using e2e::wayland::TerminalOptions;
using platform::wayland::WindowPlace;
using platform::wayland::sway::SwayTree;

namespace {

const std::string title = "<b>tree</b> & \"quotes\" /tmp/x";

std::optional<WindowPlace> placeOf(SwayTree& tree)
{
    for (const WindowPlace& p : tree.places()) {
        if (p.title == title)
            return p;
    }
    return std::nullopt;
}

// Runs Qt's loop until `done` holds, bounded.
bool loopUntil(const std::function<bool()>& done)
{
    return SwaySession::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        30s);
}

} // namespace

TEST(SwayTreeOnSway, ATerminalsPlaceAndItsMoveToTheScratchpad)
{
    int argc = 1;
    char name[] = "sway_tree_e2e";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    SwayOptions options;
    options.width = 1280;
    options.height = 720;
    options.config = "default_border pixel 3\n";
    SwaySession sway(options);
    auto tree = SwayTree::connect(sway.swaySocket());
    TerminalOptions terminalOptions;
    terminalOptions.title = title;
    terminalOptions.appId = "quorvex-tree";
    Process terminal = sway.terminal(terminalOptions);
    ASSERT_TRUE(tree);

    // Alone on the output, inside a 3-pixel border, once sway has laid it
    // out (the first tree may show it before its border is placed).
    const platform::Rect inside{3, 3, 1274, 714};
    ASSERT_TRUE(loopUntil([&] {
        const auto p = placeOf(*tree);
        return p && p->rect == inside;
    })) << "the terminal never showed in its place: "
        << (placeOf(*tree) ? std::to_string(placeOf(*tree)->rect.x) + "," + std::to_string(placeOf(*tree)->rect.y) + " "
                                 + std::to_string(placeOf(*tree)->rect.width) + "x"
                                 + std::to_string(placeOf(*tree)->rect.height)
                           : std::string("absent"));
    const WindowPlace shown = *placeOf(*tree);
    EXPECT_EQ(shown.appId, "quorvex-tree");
    EXPECT_EQ(shown.pid, terminal.pid()) << "setpriv and env exec into foot";
    EXPECT_EQ(shown.workspace, "1");
    EXPECT_EQ(shown.output, "HEADLESS-1");
    EXPECT_TRUE(shown.visible);
    EXPECT_TRUE(shown.focused);
    EXPECT_EQ(shown.focusRank, 0);

    ASSERT_TRUE(sway.command("[app_id=quorvex-tree] move scratchpad"));
    EXPECT_TRUE(loopUntil([&] {
        const auto p = placeOf(*tree);
        return p && p->workspace == "__i3_scratch" && !p->visible && p->output.empty();
    }));
}
