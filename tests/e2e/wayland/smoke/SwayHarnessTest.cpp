// The sway harness itself: a headless sway comes up as its own user, foot
// terminals appear in its tree, keys reach the focused one and sway's
// bindings, held keys wait for their release, windows move, grim sees the output.
#include "tests/e2e/wayland/support/SwaySession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using e2e::wayland::SwaySession;

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(SwayHarness, TerminalsInTheTreeKeysAndMoves)
{
    SwaySession sway;
    const std::string keys = sway.path("typed");
    auto one = sway.terminal("one");
    auto two = sway.terminal("two");
    auto three = sway.terminal("three", keys);

    const auto windows = sway.windows();
    ASSERT_EQ(windows.size(), 3u);
    for (const auto& w : windows) {
        EXPECT_EQ(w.appId, "foot");
        EXPECT_EQ(w.workspace, "1");
        EXPECT_EQ(w.output, "HEADLESS-1");
        EXPECT_TRUE(w.visible);
        EXPECT_GT(w.rect.width, 0);
    }
    // The newest window has the focus; typed text reaches it.
    ASSERT_TRUE(sway.waitForFocus("three"));
    ASSERT_TRUE(sway.keys({"hello", "-k", "Return"}));
    EXPECT_TRUE(SwaySession::waitFor([&] { return contents(keys) == "hello\n"; })) << contents(keys);

    const auto first = *sway.window("one");
    ASSERT_TRUE(sway.focus(first.id));
    EXPECT_TRUE(sway.waitForFocus("one"));
    ASSERT_TRUE(sway.moveToWorkspace(sway.window("two")->id, "2"));
    EXPECT_EQ(sway.window("two")->workspace, "2");
    EXPECT_FALSE(sway.window("two")->visible);
    ASSERT_TRUE(sway.moveToScratchpad(sway.window("three")->id));
    EXPECT_EQ(sway.window("three")->workspace, "__i3_scratch");
    EXPECT_EQ(sway.focusedWorkspace(), "1");

    const auto shot = sway.screenshot();
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->width(), 1920);
    EXPECT_EQ(shot->height(), 1080);
}

TEST(SwayHarness, HeldKeysFireBindingsOnlyOnRelease)
{
    SwaySession sway({.config = "bindsym Mod4+Tab nop harness-next\nbindsym Mod4+Shift+Tab nop harness-previous\n"});
    auto terminal = sway.terminal("only");
    auto events = sway.spawn({"swaymsg", "-m", "-t", "subscribe", "[\"binding\"]"});
    // The subscription is in place once a binding event reaches it.
    ASSERT_TRUE(SwaySession::waitFor([&] {
        sway.keys({"-M", "logo", "-k", "Tab", "-m", "logo"});
        return events.output().find("harness-next") != std::string::npos;
    }));
    const auto count = [&](const std::string& marker) {
        const std::string out = events.output();
        std::size_t n = 0;
        for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
            ++n;
        return n;
    };
    const std::size_t before = count("harness-next");

    auto held = sway.hold({"-M", "logo", "-k", "Tab"}, {"-M", "shift", "-k", "Tab", "-m", "shift", "-m", "logo"});
    ASSERT_TRUE(SwaySession::waitFor([&] { return count("harness-next") == before + 1; }));
    EXPECT_TRUE(held.holding());
    EXPECT_EQ(count("harness-previous"), 0u);
    ASSERT_TRUE(held.release());
    EXPECT_TRUE(SwaySession::waitFor([&] { return count("harness-previous") == 1; })) << events.output();
}

// ctest runs a test in its build directory, which nobody may be unable to
// enter (a checkout under /root): the session's programs start elsewhere.
TEST(SwayHarness, ClientsStartWhereTheTestsWorkingDirectoryIsOutOfReach)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root runs the session as another user";
    std::string closed = (std::filesystem::temp_directory_path() / "quorvex-closed-XXXXXX").string();
    ASSERT_NE(mkdtemp(closed.data()), nullptr);
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(closed);
    struct Back {
        std::filesystem::path to, closed;
        ~Back()
        {
            std::filesystem::current_path(to);
            std::filesystem::remove_all(closed);
        }
    } back{previous, closed};

    SwaySession sway;
    EXPECT_NO_THROW(sway.terminal("from a closed directory"));
}
