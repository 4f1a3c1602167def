// Faults around a running Quorvex: the X server gone, a new window manager,
// SIGTERM in the middle of a gesture, a second start during one, and a
// settings file that cannot be used.
#include "tests/e2e/hardening/HostileDesktop.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace e2e {
namespace {

// The session's Xvfb: the child of this test process of that name.
pid_t serverPid()
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == "Xvfb" && parent == getpid())
            return static_cast<pid_t>(std::stol(line.substr(0, open)));
    }
    return 0;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Faults : public HostileDesktop {
protected:
    // Two well-formed windows; the second is in front.
    void openTwo()
    {
        for (const char* title : {"first", "second"})
            windows.push_back(spawnWindow({std::string("--title=") + title, "--geometry=400x300+100+100"}));
        session->activate(windows.back().window);
        ASSERT_TRUE(XSession::waitFor([&] { return session->activeWindow() == windows.back().window; }));
    }

    // Super+Tab, release: the other window comes to the front.
    void switchesToTheOther()
    {
        const xcb_window_t before = session->activeWindow();
        const xcb_window_t other = before == windows[0].window ? windows[1].window : windows[0].window;
        gesture(1, false, 80ms);
        EXPECT_TRUE(XSession::waitFor([&] { return session->activeWindow() == other; }, 5s)) << quorvex.output();
        EXPECT_TRUE(keyboardReleased());
    }

    std::vector<TestWindow> windows;
};

TEST_F(Faults, ServerGoneEndsQuorvexWithOneLine)
{
    openTwo();
    // Qt ends the process from inside its event loop when the display goes;
    // what is alive then is not freed, so a leak check would list it all.
    const char* asan = std::getenv("ASAN_OPTIONS");
    launch({std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
    const pid_t server = serverPid();
    ASSERT_GT(server, 0);
    ::kill(server, SIGKILL);
    const auto status = quorvex.wait(20s);
    ASSERT_TRUE(status.has_value()) << "still running without its X server:\n" << quorvex.output();
    EXPECT_NE(*status, 0) << "losing the display is a failure";
    EXPECT_LT(*status, 128) << "ended by a signal:\n" << quorvex.output();
    const auto lines = unexpectedLines();
    ASSERT_EQ(lines.size(), 1u) << quorvex.output();
    EXPECT_NE(lines.front().find("X"), std::string::npos) << lines.front();
}

TEST_F(Faults, NewWindowManagerAndTheNextGestureWorks)
{
    openTwo();
    launch();
    switchesToTheOther();
    auto replacement = session->spawn({"openbox", "--replace", "--sm-disable", "--config-file",
                                       session->home() + "/.config/openbox/rc.xml"});
    // The new manager has taken over once it has re-managed the windows.
    ASSERT_TRUE(XSession::waitFor([&] {
        const auto list = session->clientList();
        return replacement.running() && list.size() == 2;
    }, 20s));
    std::this_thread::sleep_for(500ms);
    // A freshly replaced openbox now and then marks the window active but
    // leaves the keyboard focus on the root (this test's own request, no
    // Quorvex involved): ask until the focus is really there.
    bool focused = false;
    for (int attempt = 0; attempt < 10 && !focused; ++attempt) {
        session->activate(windows[0].window);
        focused = XSession::waitFor([&] {
            return session->activeWindow() == windows[0].window && session->focusedWindow() == windows[0].window;
        }, 1s);
    }
    ASSERT_TRUE(focused);
    switchesToTheOther();
    switchesToTheOther();
    quitAndCheckOutput();
}

TEST_F(Faults, TerminationInTheMiddleOfAGestureFreesTheKeyboard)
{
    openTwo();
    launch();
    session->keyDown("Super_L");
    session->tap("Tab");
    ASSERT_TRUE(printed("Setting isSwitcherVisible = true", 5s));
    std::this_thread::sleep_for(200ms);
    quitAndCheckOutput();
    session->keyUp("Super_L");
    EXPECT_TRUE(keyboardReleased());
}

TEST_F(Faults, SecondStartDuringAGestureLeavesTheFirstInCharge)
{
    openTwo();
    launch();
    session->keyDown("Super_L");
    session->tap("Tab");
    ASSERT_TRUE(printed("Setting isSwitcherVisible = true", 5s));
    auto second = session->spawn({QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(second.wait(20s), std::optional<int>(0)) << second.output();
    EXPECT_EQ(second.output().find("Event tap active"), std::string::npos);
    const xcb_window_t other = windows[0].window;
    session->keyUp("Super_L");
    EXPECT_TRUE(XSession::waitFor([&] { return session->activeWindow() == other; }, 5s));
    EXPECT_TRUE(keyboardReleased());
    switchesToTheOther();
    quitAndCheckOutput();
}

// What sits where the settings file belongs; none of it stops the launch.
// A run in which the user changes nothing leaves a damaged file as it is,
// and a readable one keeps the user's settings (`keeps`; empty: unchanged).
// Quorvex says once why it set the file aside or could not write it (`says`).
struct BadSettings {
    const char* name;
    std::function<void(const fs::path& file)> make;
    std::string keeps;
    std::string says = {};
};

void PrintTo(const BadSettings& settings, std::ostream* out)
{
    *out << settings.name;
}

class UnusableSettings : public Faults, public ::testing::WithParamInterface<BadSettings> {};

TEST_P(UnusableSettings, LaunchWorksAndTheFileIsLeftAlone)
{
    const fs::path file = fs::path(session->home()) / ".config" / "Quorvex" / "Quorvex.conf";
    fs::create_directories(file.parent_path());
    GetParam().make(file);
    const auto before = fs::symlink_status(file).type();
    const std::string content = fs::is_regular_file(file) ? fileText(file) : std::string();

    openTwo();
    launch();
    switchesToTheOther();
    quitAndCheckOutput();

    const std::string output = quorvex.output();
    if (!GetParam().says.empty()) {
        const auto at = output.find(GetParam().says);
        EXPECT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find(GetParam().says, at + 1), std::string::npos) << "said once\n" << output;
    }
    EXPECT_EQ(fs::symlink_status(file).type(), before) << "the path holds what it held";
    if (!content.empty()) {
        if (GetParam().keeps.empty())
            EXPECT_EQ(fileText(file), content);
        else
            EXPECT_NE(fileText(file).find(GetParam().keeps), std::string::npos) << fileText(file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnusableSettings,
    ::testing::Values(
        BadSettings{"Garbage",
                    [](const fs::path& f) {
                        static const char garbage[] = "\x01\x02\xff\xfe\0[General\nmodifierKey=\xff";
                        std::ofstream(f, std::ios::binary) << std::string(garbage, sizeof garbage - 1);
                    },
                    "", "Quorvex.conf cannot be read; it is left as it is"},
        // Readable, but far larger than any settings file: never parsed.
        BadSettings{"FarTooLarge",
                    [](const fs::path& f) {
                        std::ofstream(f) << "[General]\nincludeOtherSpaces=false\n;" << std::string(3 << 20, 'x') << "\n";
                    },
                    "", "far larger than any settings file; it is left as it is"},
        BadSettings{"HalfWrittenWithOtherSettings",
                    [](const fs::path& f) { std::ofstream(f) << "[General]\nincludeOtherSpaces=false\nmodifierKey=Co"; },
                    "includeOtherSpaces=false"},
        BadSettings{"LinkToAFileElsewhere",
                    [](const fs::path& f) {
                        const fs::path target = f.parent_path().parent_path().parent_path() / "dotfiles" / "quorvex.conf";
                        fs::create_directories(target.parent_path());
                        std::ofstream(target) << "[General]\nincludeOtherSpaces=false\n";
                        fs::create_symlink(target, f);
                    },
                    "includeOtherSpaces=false"},
        BadSettings{"LinkToADevice", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "",
                    "Quorvex.conf is not a regular file; it is left as it is"},
        BadSettings{"Folder", [](const fs::path& f) { fs::create_directories(f); }, "",
                    "Quorvex.conf cannot be read; it is left as it is"},
        BadSettings{"Fifo", [](const fs::path& f) { mkfifo(f.c_str(), 0600); }, "",
                    "Quorvex.conf is not a regular file; it is left as it is"},
        BadSettings{"ConfigFolderIsAFile",
                    [](const fs::path& f) {
                        fs::remove_all(f.parent_path());
                        std::ofstream(f.parent_path()) << "not a folder";
                    },
                    "", "failed: Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
