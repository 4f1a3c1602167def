// Single hostile windows whose harm showed beyond Quorvex itself.
#include "tests/e2e/hardening/HostileDesktop.h"

#include <thread>

using namespace std::chrono_literals;

namespace e2e {
namespace {

bool listed(const std::vector<WindowInfo>& list, xcb_window_t window)
{
    return std::any_of(list.begin(), list.end(), [&](const WindowInfo& w) { return w.windowID == window; });
}

// X servers cannot allocate a pixmap wider or taller than 32767; redirecting
// such a window for its pictures used to crash the whole X server. Windows
// this big, opened before and after the launch, stay listed (with their icon
// for a picture) and the desktop goes on.
TEST_F(HostileDesktop, WindowsTooBigForAPixmapLeaveTheServerUp)
{
    std::vector<TestWindow> windows;
    windows.push_back(spawnWindow({"--title=huge before", "--geometry=100000x100000+0+0"}));
    windows.push_back(spawnWindow({"--title=wide before", "--geometry=40000x300+0+0"}));
    launch();
    windows.push_back(spawnWindow({"--title=huge after", "--geometry=100000x100000+0+0"}));
    windows.push_back(spawnWindow({"--title=plain", "--geometry=400x300+100+100"}));
    // The strip is in order of use: two uses made here, each seen through,
    // are an order the test and Quorvex both know.
    for (const xcb_window_t used : {windows[1].window, windows.back().window}) {
        session->activate(used);
        ASSERT_TRUE(XSession::waitFor([&] {
            followActivations();
            return session->activeWindow() == used;
        }));
        followActivations(200ms);
    }

    const auto list = catalogue();
    for (const auto& w : windows)
        EXPECT_TRUE(listed(list, w.window)) << w.window;
    gesture(1, false, 80ms);
    EXPECT_EQ(list.at(1).windowID, windows[1].window);
    EXPECT_TRUE(XSession::waitFor([&] { return session->activeWindow() == list.at(1).windowID; }, 5s));
    EXPECT_TRUE(keyboardReleased());
    quitAndCheckOutput();
}

} // namespace
} // namespace e2e
