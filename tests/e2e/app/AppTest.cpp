// The whole program on a real desktop: launch, gestures that really move
// the focus, a click on a card, the launch alert when the keys are taken,
// and the one instance per user and display.
#include "tests/e2e/support/XSession.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string activeLine = "[Quorvex] Event tap active";
const std::string stoppedLine = "[Quorvex] Event tap stopped";

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// The channel's files (lock and socket) in `dir`.
std::vector<std::string> channelFiles(const std::string& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quorvex-", 0) == 0)
            found.push_back(name);
    }
    return found;
}

// dbus-daemon and dbus-launch processes started for `display`, by the
// DISPLAY they were given.
std::vector<pid_t> busProcesses(const std::string& display)
{
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "dbus-daemon" && name != "dbus-launch")
            continue;
        std::ifstream environ(entry.path() / "environ");
        std::string variable;
        while (std::getline(environ, variable, '\0')) {
            if (variable == "DISPLAY=" + display)
                found.push_back(std::stoi(pid));
        }
    }
    return found;
}

// A socket of another user's program (run as nobody) that answers every
// request as Quorvex would, and counts them.
class AnotherUsersServer {
public:
    explicit AnotherUsersServer(const std::string& path)
    {
        int counts[2];
        if (pipe(counts) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(counts[0]);
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(1);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0)
                _exit(1);
            while (true) {
                const int client = accept(fd, nullptr, nullptr);
                if (client < 0)
                    continue;
                char buffer[64];
                if (read(client, buffer, sizeof(buffer)) > 0) {
                    [[maybe_unused]] auto counted = write(counts[1], "r", 1);
                }
                [[maybe_unused]] auto answered = write(client, "ok\n", 3);
                close(client);
            }
        }
        close(counts[1]);
        counts_ = counts[0];
        fcntl(counts_, F_SETFL, O_NONBLOCK);
        listening_ = e2e::XSession::waitFor([&] {
            struct stat st {};
            return lstat(path.c_str(), &st) == 0;
        });
    }
    ~AnotherUsersServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (counts_ >= 0)
            close(counts_);
    }
    AnotherUsersServer(const AnotherUsersServer&) = delete;
    AnotherUsersServer& operator=(const AnotherUsersServer&) = delete;

    bool listening() const { return listening_; }

    int requests()
    {
        char buffer[64];
        ssize_t got;
        while ((got = read(counts_, buffer, sizeof(buffer))) > 0)
            requests_ += static_cast<int>(got);
        return requests_;
    }

private:
    pid_t pid_ = -1;
    int counts_ = -1;
    int requests_ = 0;
    bool listening_ = false;
};

class App : public ::testing::Test {
protected:
    // Four xterms raised in order, so the stacking, front-most first, is
    // four, three, two, one.
    void openWindows()
    {
        for (const char* title : {"one", "two", "three", "four"}) {
            clients.push_back(session.spawn({"xterm", "-title", title, "-geometry", "70x20", "-e", "sleep", "600"}));
            ASSERT_TRUE(e2e::XSession::waitFor([&] { return session.findClient("XTerm", title).has_value(); }));
            const auto window = *session.findClient("XTerm", title);
            session.activate(window);
            windows.push_back(window);
        }
        ASSERT_EQ(session.activeWindow(), windows.back());
    }

    // The window the user sees at position `i` of the strip.
    xcb_window_t strip(std::size_t i) const { return windows[windows.size() - 1 - i]; }

    void launch(const std::vector<std::string>& args = {})
    {
        std::vector<std::string> argv{QUORVEX_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        quorvex = session.spawn(argv, {"QT_QPA_PLATFORM=xcb"});
    }

    bool printed(const std::string& line, std::chrono::milliseconds timeout = 10s)
    {
        return e2e::XSession::waitFor([&] { return quorvex.output().find(line) != std::string::npos; }, timeout);
    }

    // A mapped top-level (or frame child) whose WM_CLASS instance is `instance`.
    std::optional<e2e::Rect> findMapped(const std::string& instance)
    {
        const auto window = session.findViewable(instance);
        return window ? session.rootRect(*window) : std::nullopt;
    }

    e2e::XSession session;
    std::vector<e2e::Process> clients;
    std::vector<xcb_window_t> windows;
    e2e::Process quorvex;
};

struct Gesture {
    const char* name;
    std::vector<std::string> keys; // "+Key" down, "-Key" up, "Key" tap
    int expectedStripIndex;       // -1: the focus must not move
};

class Gestures : public App, public ::testing::WithParamInterface<Gesture> {};

TEST_P(Gestures, FocusFollowsTheGesture)
{
    openWindows();
    launch();
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    const xcb_window_t before = session.activeWindow();

    for (const std::string& key : GetParam().keys) {
        if (key[0] == '+')
            session.keyDown(key.substr(1));
        else if (key[0] == '-')
            session.keyUp(key.substr(1));
        else
            session.tap(key);
        std::this_thread::sleep_for(80ms);
    }

    const int index = GetParam().expectedStripIndex;
    if (index < 0) {
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(session.activeWindow(), before);
        EXPECT_EQ(session.focusedWindow() != 0, true);
    } else {
        const xcb_window_t expected = strip(static_cast<std::size_t>(index));
        EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.activeWindow() == expected; }, 5s))
            << "active " << session.activeWindow() << " expected " << expected << "\n"
            << quorvex.output();
    }
    EXPECT_TRUE(quorvex.running());
    EXPECT_TRUE(session.keyboardGrabbable()) << "no grab may outlive the gesture";
}

INSTANTIATE_TEST_SUITE_P(
    FourWindows, Gestures,
    ::testing::Values(Gesture{"TabReleaseFocusesTheSecond", {"+Super_L", "Tab", "-Super_L"}, 1},
                      Gesture{"TwoTabsFocusTheThird", {"+Super_L", "Tab", "Tab", "-Super_L"}, 2},
                      Gesture{"ShiftTabFocusesTheLast", {"+Super_L", "+Shift_L", "Tab", "-Shift_L", "-Super_L"}, 3},
                      Gesture{"TabThenShiftTabComesBack", {"+Super_L", "Tab", "Tab", "+Shift_L", "Tab", "-Shift_L",
                                                           "-Super_L"}, 1},
                      Gesture{"EscapeChangesNothing", {"+Super_L", "Tab", "Tab", "Escape", "-Super_L"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(App, ClickOnACardFocusesThatWindow)
{
    openWindows();
    launch();
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();

    session.keyDown("Super_L");
    session.tap("Tab");
    std::optional<e2e::Rect> panel;
    ASSERT_TRUE(e2e::XSession::waitFor([&] { return (panel = findMapped("quorvex-switcher")).has_value(); }, 5s))
        << quorvex.output();

    // The strip starts 24 in from the panel's left edge; cards are 220 wide
    // with gaps of 16.
    const int thirdCardX = panel->x + 24 + 2 * (220 + 16) + 110;
    session.click(thirdCardX, panel->y + panel->height / 2);
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.activeWindow() == strip(2); }, 5s))
        << "panel at " << panel->x << "," << panel->y << " " << panel->width << "x" << panel->height;
    session.keyUp("Super_L");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(session.activeWindow(), strip(2)) << "the release after a click changes nothing";
    EXPECT_FALSE(findMapped("quorvex-switcher").has_value());
}

TEST_F(App, SecondStartLeavesTheFirstInChargeAndQuitStopsTheTap)
{
    launch();
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    auto second = session.spawn({QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb"});
    const auto status = second.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(second.output().find(activeLine), std::string::npos) << "the second start must not take the keyboard";
    EXPECT_TRUE(quorvex.running());

    quorvex.kill(SIGTERM);
    ASSERT_TRUE(quorvex.wait(10s).has_value());
    EXPECT_NE(quorvex.output().find(stoppedLine), std::string::npos) << quorvex.output();
    EXPECT_EQ(channelFiles(session.home()), std::vector<std::string>{}) << "nothing left behind";
}

// What a second start with the same or another spelling of the display
// prints and how it ends.
struct SecondStart {
    std::optional<int> status;
    std::string output;
};

SecondStart startAgain(e2e::XSession& session, const std::vector<std::string>& env)
{
    std::vector<std::string> all{"QT_QPA_PLATFORM=xcb"};
    all.insert(all.end(), env.begin(), env.end());
    auto second = session.spawn({QUORVEX_BINARY}, all);
    const auto status = second.wait(15s);
    return {status, second.output()};
}

TEST_F(App, EverySpellingOfTheDisplayReachesTheOneInstance)
{
    launch();
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    const std::string number = session.display().substr(1);
    for (const std::string& display : {":" + number + ".0", "unix:" + number, "unix/:" + number + ".0"}) {
        SCOPED_TRACE(display);
        const SecondStart second = startAgain(session, {"DISPLAY=" + display});
        EXPECT_EQ(second.status, std::optional<int>(0)) << second.output;
        EXPECT_NE(second.output.find("Quorvex is already running."), std::string::npos) << second.output;
    }
    EXPECT_TRUE(quorvex.running());
}

// A stopped first instance is still the instance: the second start says it
// does not answer and leaves its socket alone; once it runs again it answers.
TEST_F(App, AStoppedInstanceIsReportedAndKeepsItsChannel)
{
    launch();
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    const std::string socket = session.home() + "/quorvex-" + session.display().substr(1) + ".socket";
    struct stat before {};
    ASSERT_EQ(lstat(socket.c_str(), &before), 0) << "the channel lives in XDG_RUNTIME_DIR";

    quorvex.kill(SIGSTOP);
    const SecondStart second = startAgain(session, {});
    quorvex.kill(SIGCONT);
    EXPECT_EQ(second.status, std::optional<int>(1)) << second.output;
    EXPECT_EQ(second.output, "Quorvex is already running but does not answer (pid " + std::to_string(quorvex.pid()) + ").\n");
    struct stat after {};
    ASSERT_EQ(lstat(socket.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the socket was replaced";

    const SecondStart third = startAgain(session, {});
    EXPECT_EQ(third.status, std::optional<int>(0)) << third.output;
    EXPECT_NE(third.output.find("Quorvex is already running."), std::string::npos) << third.output;
}

TEST_F(App, ALostDisplayLeavesNoChannelBehind)
{
    launch();
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    ASSERT_FALSE(channelFiles(session.home()).empty());
    session.stopServer();
    ASSERT_TRUE(quorvex.wait(15s).has_value()) << quorvex.output();
    EXPECT_EQ(channelFiles(session.home()), std::vector<std::string>{}) << quorvex.output();
}

// Another local user (nobody, 65534) got to a name first: at the old place
// in the shared temporary folder (a socket that answers like Quorvex, a
// file, a link) or at the new private folder's place there (a folder of
// theirs, a link to one). Quorvex starts all the same, once.
class PlantedByAnotherUser : public App, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlantedByAnotherUser, DoesNotStopQuorvex)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "planting another user's files needs root";
    const std::string what = GetParam();
    // A shared temporary folder like /tmp, that the other user can reach.
    chmod(session.home().c_str(), 0711);
    const std::string tmp = session.home() + "/tmp";
    fs::create_directory(tmp);
    chmod(tmp.c_str(), 01777);
    const std::string uid = std::to_string(geteuid());
    const std::string oldPlace = tmp + "/quorvex-" + uid + "-" + session.display();
    const std::string newPlace = tmp + "/quorvex-" + uid;
    std::optional<AnotherUsersServer> fake;
    if (what == "an answering socket at the old place") {
        fake.emplace(oldPlace);
    } else if (what == "a file at the old place") {
        std::ofstream(oldPlace) << "x";
        lchown(oldPlace.c_str(), nobody, nobody);
    } else if (what == "a link at the old place") {
        symlink("/etc/hostname", oldPlace.c_str());
        lchown(oldPlace.c_str(), nobody, nobody);
    } else if (what == "their folder at the new place") {
        fs::create_directory(newPlace);
        chmod(newPlace.c_str(), 0777);
        chown(newPlace.c_str(), nobody, nobody);
        fake.emplace(newPlace + "/quorvex-" + session.display().substr(1) + ".socket");
    } else if (what == "a link to their folder at the new place") {
        fs::create_directory(tmp + "/theirs");
        chown((tmp + "/theirs").c_str(), nobody, nobody);
        symlink((tmp + "/theirs").c_str(), newPlace.c_str());
        lchown(newPlace.c_str(), nobody, nobody);
    }

    if (fake) {
        ASSERT_TRUE(fake->listening());
    }

    // The shared temporary folder is all there is: no XDG_RUNTIME_DIR.
    const std::vector<std::string> env{"XDG_RUNTIME_DIR", "TMPDIR=" + tmp};
    std::vector<std::string> argv{QUORVEX_BINARY};
    quorvex = session.spawn(argv, {"QT_QPA_PLATFORM=xcb", env[0], env[1]});
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    const SecondStart second = startAgain(session, env);
    EXPECT_EQ(second.status, std::optional<int>(0)) << second.output;
    EXPECT_NE(second.output.find("Quorvex is already running."), std::string::npos) << second.output;
    EXPECT_TRUE(quorvex.running());
    if (fake) {
        EXPECT_EQ(fake->requests(), 0) << "a request reached the other user's socket";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedByAnotherUser,
                         ::testing::Values("an answering socket at the old place", "a file at the old place",
                                           "a link at the old place", "their folder at the new place",
                                           "a link to their folder at the new place"),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// No display, or a display no X server answers: one line saying so, status 1.
TEST_F(App, WithoutADisplayOneLineSaysWhyAndTheStatusIsOne)
{
    struct Case {
        std::string env;
        std::string line;
    };
    const Case cases[] = {
        {"DISPLAY", "Quorvex needs an X11 display: DISPLAY is not set.\n"},
        {"DISPLAY=:60999",
         "Quorvex needs an X11 display: cannot open display :60999 (no X server answers, or it does not let Quorvex in).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        auto start = session.spawn({QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb", c.env});
        EXPECT_EQ(start.wait(15s), std::optional<int>(1));
        EXPECT_EQ(start.output(), c.line);
    }
}

// Without a session bus nothing of D-Bus started for Quorvex or by the
// harness outlives the run: no dbus-daemon or dbus-launch on this display.
TEST_F(App, NoSessionBusProcessOutlivesTheRun)
{
    // Leftovers of earlier runs on a display with the same number are not ours.
    const std::vector<pid_t> before = busProcesses(session.display());
    const auto started = [&] {
        std::vector<pid_t> fresh;
        for (const pid_t pid : busProcesses(session.display())) {
            if (std::find(before.begin(), before.end(), pid) == before.end())
                fresh.push_back(pid);
        }
        return fresh;
    };
    quorvex = session.spawn({QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS"});
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    {
        // The harness's own: a window manager that wants a bus of its own.
        auto withBus = session.spawn({"dbus-run-session", "--", "sleep", "600"}, {"DBUS_SESSION_BUS_ADDRESS"});
        ASSERT_TRUE(e2e::XSession::waitFor([&] { return !started().empty(); }));
    }
    quorvex.kill(SIGTERM);
    ASSERT_TRUE(quorvex.wait(10s).has_value());
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return started().empty(); }, 5s))
        << started().size() << " left, first pid " << started().front();
}

// The settings window reached through a second start, then the Control
// segment clicked: Ctrl+Tab becomes the gesture, also after a restart.
TEST_F(App, ControlChosenInSettingsIsTheGestureAfterARestart)
{
    openWindows();
    launch();
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    auto request = session.spawn({QUORVEX_BINARY, "--settings"}, {"QT_QPA_PLATFORM=xcb"});
    ASSERT_EQ(request.wait(10s), std::optional<int>(0));
    std::optional<xcb_window_t> settings;
    ASSERT_TRUE(e2e::XSession::waitFor([&] { return (settings = session.findClient("Quorvex", "Quorvex Settings")).has_value(); }))
        << quorvex.output();

    // The segment "⌃ Control" sits 269 right of and 137 below the content's
    // top-left corner (measured on a screenshot of the 420 x 600 window).
    auto* origin = xcb_translate_coordinates_reply(
        session.connection(), xcb_translate_coordinates(session.connection(), *settings, session.root(), 0, 0), nullptr);
    ASSERT_NE(origin, nullptr);
    session.click(origin->dst_x + 269, origin->dst_y + 137);
    free(origin);

    const std::string conf = session.home() + "/.config/Quorvex/Quorvex.conf";
    ASSERT_TRUE(e2e::XSession::waitFor([&] {
        std::ifstream in(conf);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("modifierKey=Control") != std::string::npos;
    }, 5s)) << "the choice was not stored";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the click" : "after a restart");
        if (run == 1) {
            quorvex.kill(SIGTERM);
            ASSERT_TRUE(quorvex.wait(10s).has_value());
            launch();
            ASSERT_TRUE(printed(activeLine)) << quorvex.output();
        }
        session.activate(strip(0));
        const xcb_window_t before = session.activeWindow();
        // Super+Tab is an ordinary key now.
        session.keyDown("Super_L");
        session.tap("Tab");
        session.keyUp("Super_L");
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(session.activeWindow(), before);

        session.keyDown("Control_L");
        session.tap("Tab");
        std::this_thread::sleep_for(100ms);
        session.keyUp("Control_L");
        EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.activeWindow() != before && session.activeWindow() != 0; }, 5s));
        EXPECT_TRUE(session.keyboardGrabbable());
    }
}

// Another client holds Super+Tab (openbox itself holds Alt+Tab), so the tap
// cannot be made at launch and the alert says so.
class TakenKeys : public App {
protected:
    void grab(std::uint16_t modifier)
    {
        const xcb_keycode_t tab = session.keycode("Tab");
        for (int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
            xcb_grab_key(session.connection(), 1, session.root(), static_cast<uint16_t>(modifier | locks), tab,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        session.sync();
    }

    // The alert, the only client titled "Quorvex".
    xcb_window_t waitForAlert()
    {
        std::optional<xcb_window_t> alert;
        EXPECT_TRUE(e2e::XSession::waitFor([&] { return (alert = session.findClient("Quorvex", "Quorvex")).has_value(); }, 10s))
            << "no alert window\n"
            << quorvex.output();
        return alert.value_or(0);
    }

    void shoot(const std::string& name)
    {
        std::this_thread::sleep_for(500ms); // let it draw
        EXPECT_TRUE(session.screenshot(std::string(QUORVEX_SHOT_DIR) + "/" + name));
    }

    // Turns the mouse wheel down over (x, y).
    void scrollDown(int x, int y, int notches)
    {
        xcb_test_fake_input(session.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, session.root(),
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        for (int i = 0; i < notches; ++i) {
            xcb_test_fake_input(session.connection(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(session.connection(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        session.sync();
    }

    std::string storedSettings()
    {
        std::ifstream in(session.home() + "/.config/Quorvex/Quorvex.conf");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The free modifier is the alert's default button: one Return and the
// switcher works with it, stored for the next launch.
TEST_F(TakenKeys, OneReturnOnTheAlertMakesTheFreeKeyTheWorkingGesture)
{
    openWindows();
    grab(XCB_MOD_MASK_4);
    launch();
    const xcb_window_t alert = waitForAlert();
    ASSERT_NE(alert, 0u);
    EXPECT_EQ(quorvex.output().find(activeLine), std::string::npos);
    EXPECT_NE(quorvex.output().find("[Quorvex] Event tap inactive \u2013 Super+Tab is taken by another program (Openbox)"),
              std::string::npos)
        << quorvex.output();
    shoot("launch-alert-super-taken.png");

    session.activate(alert);
    session.tap("Return");
    ASSERT_TRUE(printed(activeLine)) << quorvex.output();
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return !session.findClient("Quorvex", "Quorvex").has_value(); }, 5s));
    EXPECT_TRUE(e2e::XSession::waitFor(
        [&] { return storedSettings().find("modifierKey=Control") != std::string::npos; }, 5s))
        << storedSettings();

    session.activate(strip(0));
    const xcb_window_t before = session.activeWindow();
    session.keyDown("Control_L");
    session.tap("Tab");
    std::this_thread::sleep_for(100ms);
    session.keyUp("Control_L");
    EXPECT_TRUE(e2e::XSession::waitFor([&] { return session.activeWindow() == strip(1); }, 5s))
        << "active " << session.activeWindow() << " before " << before << "\n" << quorvex.output();
    EXPECT_TRUE(session.keyboardGrabbable());
    EXPECT_TRUE(quorvex.running());
}

// With every modifier taken the alert offers none: Return is Open Settings,
// which opens the settings window and keeps Quorvex running; Escape is Quit.
class NothingFree : public TakenKeys, public ::testing::WithParamInterface<bool> {};

TEST_P(NothingFree, ReturnOpensTheSettingsWindowAndEscapeQuits)
{
    const bool openSettings = GetParam();
    grab(XCB_MOD_MASK_4);
    grab(XCB_MOD_MASK_CONTROL);
    launch();
    const xcb_window_t alert = waitForAlert();
    ASSERT_NE(alert, 0u);
    if (openSettings)
        shoot("launch-alert-nothing-free.png");
    session.activate(alert);

    session.tap(openSettings ? "Return" : "Escape");
    if (openSettings) {
        std::optional<xcb_window_t> settings;
        EXPECT_TRUE(e2e::XSession::waitFor(
            [&] { return (settings = session.findClient("Quorvex", "Quorvex Settings")).has_value(); }, 10s))
            << quorvex.output();
        EXPECT_FALSE(session.findClient("Quorvex", "Quorvex").has_value());
        shoot("settings-window-super-taken.png");
        if (settings) {
            // The status line is at the bottom of the scrolling body.
            auto* origin = xcb_translate_coordinates_reply(
                session.connection(),
                xcb_translate_coordinates(session.connection(), *settings, session.root(), 0, 0), nullptr);
            if (origin) {
                scrollDown(origin->dst_x + 210, origin->dst_y + 400, 20);
                free(origin);
            }
            shoot("settings-window-super-taken-status.png");
        }
        EXPECT_TRUE(quorvex.running()) << "Open Settings keeps Quorvex running";
        EXPECT_EQ(quorvex.output().find(activeLine), std::string::npos);
    } else {
        const auto status = quorvex.wait(10s);
        ASSERT_TRUE(status.has_value()) << "Quit must end the program";
        EXPECT_EQ(*status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Alert, NothingFree, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenSettings" : "Quit"; });

} // namespace
