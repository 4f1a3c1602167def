// A name another program chose is never a path: a window whose class names a
// FIFO (under i3, which gives windows no icon of its own, so the theme would
// be asked) neither blocks the strip nor keeps the keyboard.
#include "tests/e2e/desktops/DesktopSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace e2e {
namespace {

TEST(HostileNames, AClassNamingAFifoNeitherBlocksTheStripNorKeepsTheKeyboard)
{
    const auto cases = windowManagerCases();
    const auto i3 = std::find_if(cases.begin(), cases.end(), [](const auto& wm) { return wm.command == "i3"; });
    ASSERT_NE(i3, cases.end());
    DesktopSession d(*i3);
    XSession& x = d.x();
    const std::string fifo = x.home() + "/icon-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Whatever happens, a reader stuck opening the FIFO is let go at the end.
    struct Unblock {
        std::string path;
        ~Unblock()
        {
            const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    } unblock{fifo};

    ASSERT_TRUE(d.launch("Command")) << d.quorvex().output();
    const xcb_window_t plain = d.openTerminal("plain");
    // Absolute, and climbing out of the theme's folders.
    const xcb_window_t absolute = d.openTestWindow({"--class=" + fifo + "," + fifo, "--title=absolute"});
    const xcb_window_t climbing
        = d.openTestWindow({"--class=x,../../../../../../../../../../.." + fifo, "--title=climbing"});
    ASSERT_TRUE(plain && absolute && climbing);
    for (xcb_window_t w : {plain, absolute, climbing}) {
        x.activate(w);
        ASSERT_TRUE(d.focusLandsOn(w));
    }

    d.keys({"+Super_L", "Tab"});
    EXPECT_TRUE(XSession::waitFor([&] { return d.panel().has_value(); }, 5s))
        << "the strip did not open\n" << d.quorvex().output();
    d.keys({"-Super_L"});
    EXPECT_TRUE(XSession::waitFor([&] { return x.keyboardGrabbable(); }, 5s)) << "the keyboard stayed taken";
    EXPECT_TRUE(d.focusLandsOn(absolute)) << d.quorvex().output();
    // Between gestures the class is looked up in the theme as a name only:
    // a second gesture is as free.
    d.keys({"+Super_L", "Tab", "-Super_L"});
    EXPECT_TRUE(XSession::waitFor([&] { return x.keyboardGrabbable(); }, 5s));
    EXPECT_TRUE(d.focusLandsOn(climbing)) << d.quorvex().output();
}

} // namespace
} // namespace e2e
