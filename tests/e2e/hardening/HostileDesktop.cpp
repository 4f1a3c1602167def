// The hostile desktop fixture: the hostile windows, Quorvex's output rules,
// the test's own catalogue and gestures.
#include "tests/e2e/hardening/HostileDesktop.h"

#include <QCoreApplication>

#include <csignal>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace e2e {

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// What Quorvex prints in normal use, and nothing else: a sanitizer report,
// a Qt warning or a crash message is a failure.
const std::set<std::string> knownLines{
    "[Quorvex] Event tap active",
    "[Quorvex] Event tap stopped",
    "\u2705 Setting isSwitcherVisible = true",
    "\u26A0\uFE0F No windows found!",
    // Qt's animation timer, when a panel is taken down in the same turn its
    // fade-in would start (a gesture ended within a frame): its own note, no
    // fault of ours. Seen under the sanitizers' slower timing.
    "QUnifiedTimer::stopAnimationDriver: driver is not running",
    // The test desktops have no tray: Quorvex says once where its settings are.
    "[Quorvex] Quorvex is running, but this desktop has no system tray for its icon. Open its settings with: "
    "quorvex --settings",
};

// Qt's own note, one line per font family, when a title holds a script that
// needs OpenType shaping (Syriac, Thaana, ...) and an installed font lacks
// the tables for it: about the machine's fonts, not a fault of Quorvex.
const std::regex qtFontNote(R"(  OpenType support missing for ".*", script [0-9]+)");

// A window that never takes the focus (or vanishes as it is asked to) makes
// the activation give up after its last request, and say so.
const std::regex focusGivenUp("\u26A0\uFE0F Window 0x[0-9a-f]+ did not get the keyboard focus after [0-9]+ requests: .*");

// A settings file set aside at start, or a write the disk refused: said
// once, by design, when a test puts something unusable where the file goes.
const std::regex settingsNote(R"(\[Quorvex\] Settings (file .*; it is left as it is and the defaults are used|not saved: .*))");

} // namespace

const std::vector<HostileWindow>& hostileWindows()
{
    static const std::vector<HostileWindow> windows{
        // Text that must reach the screen as the characters it is.
        {"invalid UTF-8 title and class", {"--title-hex=4869fffe21c0afeda080", "--class-hex=ff66006aff00"}, true},
        {"64 KiB title", {"--title=" + std::string(64, 'L'), "--title-repeat=1024", "--class=long,Long"}, true},
        {"control and bidi characters",
         {"--title-hex=" + hex("\u202Eevil\u202C\x01\x07\t\n\r\x1b[31mred\u200F\u2066x\u2069\x7f"), "--class=bidi,Bidi"},
         true},
        {"markup",
         {"--title=<img src=\"file:///etc/passwd\"><a href=\"https://example.invalid\">link</a><b>bold</b>",
          "--class=<b>markup</b>,<a href=\"x\">Markup</a>"},
         true},
        {"markup, minimized on another desktop", {"--title=<b>away</b>", "--desktop=2", "--iconic"}, true},
        {"no WM_CLASS", {"--title=classless", "--no-class"}, true},
        // Icons that lie (openbox may put its own icon over a broken one).
        {"icon claiming more than its data", {"--title=lying icon", "--icon-raw=4096,4096,1,2,3"}, true},
        {"icon of zero size", {"--title=zero icon", "--icon-raw=0,0"}, true},
        {"icon of negative size", {"--title=negative icon", "--icon-raw=0xffffffff,0xfffffff0,5,6"}, true},
        {"120 icon sizes", {"--title=many icons", "--icon-many=120"}, true},
        {"4096x4096 icon", {"--title=huge icon", "--icon=4096x4096:ff0000"}, true},
        // Owners that are not what they claim.
        {"_NET_WM_PID 0", {"--title=pid zero", "--pid=0"}, false},
        {"negative _NET_WM_PID", {"--title=pid negative", "--pid=-5"}, false},
        {"_NET_WM_PID of another user's process", {"--title=pid one", "--pid=1"}, false},
        {"no _NET_WM_PID", {"--title=no pid", "--pid=none"}, false},
        // Geometry and opacity.
        {"0x0", {"--title=no size", "--geometry=0x0+10+10"}, false},
        {"100000x100000", {"--title=huge size", "--geometry=100000x100000+0+0"}, false},
        {"far off the screen", {"--title=far away", "--geometry=300x200+-20000+-20000"}, false},
        {"opacity 0", {"--title=invisible", "--opacity=0"}, false},
    };
    return windows;
}

void HostileDesktop::SetUp()
{
    session = std::make_unique<XSession>();
    startServices();
}

void HostileDesktop::startServices()
{
    manager_.reset();
    services.reset();
    services = std::make_unique<platform::x11::WindowServices>(session->display());
    ASSERT_TRUE(services->connection().ok());
    const platform::Desktop desktop{standIns_.mainQueue,       standIns_.clock,           standIns_.settings,
                                    standIns_.keyboard,        services->windowServer(),  services->applications(),
                                    services->accessibility(), services->permissions()};
    manager_ = std::make_unique<WindowManager>(desktop);
}

void HostileDesktop::TearDown()
{
    manager_.reset();
    quorvex = Process();
    services.reset();
    session.reset();
}

void HostileDesktop::launch(const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env{"QT_QPA_PLATFORM=xcb"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // Quorvex orders windows by their use since it started: the test's own
    // catalogue starts over with it, to follow the same activations.
    startServices();
    quorvex = session->spawn({QUORVEX_BINARY}, env);
    ASSERT_TRUE(printed("[Quorvex] Event tap active")) << quorvex.output();
}

bool HostileDesktop::printed(const std::string& line, std::chrono::milliseconds timeout)
{
    return XSession::waitFor([&] { return quorvex.output().find(line) != std::string::npos; }, timeout);
}

std::vector<std::string> HostileDesktop::unexpectedLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(quorvex.output());
    for (std::string line; std::getline(in, line);) {
        if (!knownLines.contains(line) && !std::regex_match(line, qtFontNote) && !std::regex_match(line, focusGivenUp)
            && !std::regex_match(line, settingsNote))
            lines.push_back(line);
    }
    return lines;
}

void HostileDesktop::quitAndCheckOutput()
{
    ASSERT_TRUE(quorvex.running()) << quorvex.output();
    quorvex.kill(SIGTERM);
    // Leak checking at exit takes a while under the sanitizers.
    const auto status = quorvex.wait(60s);
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end Quorvex";
    EXPECT_EQ(*status, 0) << quorvex.output();
    EXPECT_TRUE(printed("[Quorvex] Event tap stopped", 0s)) << quorvex.output();
    const auto unexpected = unexpectedLines();
    std::string joined;
    for (const auto& line : unexpected)
        joined += "[" + line + "]\n";
    EXPECT_TRUE(unexpected.empty()) << "unexpected output:\n" << joined;
}

std::optional<xcb_window_t> HostileDesktop::announced(const Process& client)
{
    const std::string out = client.output();
    const auto at = out.find("window 0x");
    if (at == std::string::npos)
        return std::nullopt;
    return static_cast<xcb_window_t>(std::stoul(out.substr(at + 7), nullptr, 16));
}

TestWindow HostileDesktop::spawnWindow(const std::vector<std::string>& args, bool wait)
{
    std::vector<std::string> argv{QUORVEX_TESTWINDOW};
    argv.insert(argv.end(), args.begin(), args.end());
    TestWindow w;
    w.process = session->spawn(argv);
    if (wait) {
        EXPECT_TRUE(XSession::waitFor([&] { return announced(w.process).has_value(); }, 20s)) << w.process.output();
        w.window = announced(w.process).value_or(0);
    }
    return w;
}

std::vector<TestWindow> HostileDesktop::spawnHostileWindows()
{
    std::vector<TestWindow> windows;
    for (const HostileWindow& h : hostileWindows())
        windows.push_back(spawnWindow(h.args, false));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(hostileWindows()[i].name);
        EXPECT_TRUE(XSession::waitFor([&] { return announced(windows[i].process).has_value(); }, 30s))
            << windows[i].process.output();
        windows[i].window = announced(windows[i].process).value_or(0);
    }
    return windows;
}

std::vector<WindowInfo> HostileDesktop::catalogue()
{
    auto read = [&] {
        QCoreApplication::processEvents();
        manager_->refreshWindows(true, true);
        std::vector<WindowInfo> windows = manager_->windows.get();
        return windows;
    };
    // Three reads in a row, half a second apart in all, with the same windows
    // in the same order and the same active window: the window manager has
    // caught up with every change asked of it (it is slow under the sanitizers).
    std::vector<WindowInfo> last = read();
    xcb_window_t active = session->activeWindow();
    int agreeing = 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        followActivations(250ms);
        std::vector<WindowInfo> now = read();
        const xcb_window_t nowActive = session->activeWindow();
        agreeing = now == last && nowActive == active ? agreeing + 1 : 1;
        if (agreeing == 3)
            return now;
        last = std::move(now);
        active = nowActive;
    }
    ADD_FAILURE() << "the window list never settled";
    return last;
}

void HostileDesktop::gesture(int tabs, bool escape, std::chrono::milliseconds pause,
                             const std::function<void()>& between)
{
    auto step = [&] {
        followActivations(pause);
        if (between)
            between();
    };
    session->keyDown("Super_L");
    step();
    for (int i = 0; i < tabs; ++i) {
        session->tap("Tab");
        step();
    }
    if (escape) {
        session->tap("Escape");
        step();
    }
    session->keyUp("Super_L");
    // The activation and any refocus after it.
    followActivations(std::chrono::milliseconds(150));
}

void HostileDesktop::followActivations(std::chrono::milliseconds during)
{
    const auto until = std::chrono::steady_clock::now() + during;
    do {
        services->connection().events().pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
}

bool HostileDesktop::keyboardReleased()
{
    // Bounded well above what a loaded machine and the sanitizers' slowness
    // take: a keyboard Quorvex keeps is kept for good.
    return XSession::waitFor([&] { return session->keyboardGrabbable(); }, 15s);
}

} // namespace e2e
