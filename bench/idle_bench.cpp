// What an idle Quorvex costs while other programs change: a window that
// retitles itself 60 times a second, one that moves 60 times a second
// (CPU share of a core and wake-ups per second, all threads), and resident
// memory before and after many windows come and go and after many changes
// of the active window. Goals: at most 0.1 % of a core and 10 wake-ups a
// second; memory back within 10 MiB and flat.
//
//   idle_bench [--seconds=S] [--windows=N] [--changes=N]
// QUORVEX_IDLE_BINARY runs another build of Quorvex (say, an older one) instead.
#include "bench/ProcessMemory.h"
#include "tests/e2e/support/XSession.h"

#include <xcb/xcb.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Runs Quorvex in an X session of its own and measures it from outside, while a second X
// connection plays the other program. CPU time and context switches are read from /proc before and
// after a timed run of changes, and the differences over the elapsed time make a table row.
// Resident memory is then read at the start, after groups of windows have come and gone, and after
// many changes of the active window. One Quorvex process lives through all phases, so later
// readings include what earlier ones left behind. A timed gesture ends the run.
struct Options {
    double seconds = 10.0;
    int windows = 1000;
    int changes = 400000;
};

// Unknown arguments are ignored, and the last of a repeated option wins. Text that does not start
// with a number reads as 0 and is raised to the minimum of 1.
Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seconds=", 0) == 0)
            o.seconds = std::max(1.0, std::atof(arg.c_str() + 10));
        else if (arg.rfind("--windows=", 0) == 0)
            o.windows = std::max(1, std::atoi(arg.c_str() + 10));
        else if (arg.rfind("--changes=", 0) == 0)
            o.changes = std::max(1, std::atoi(arg.c_str() + 10));
    }
    return o;
}

// CPU time of the whole process and the context switches of all its threads.
struct Usage {
    double cpuSeconds = 0;
    long long switches = 0;
    // When the counters were read; two of these give the elapsed time that rates are divided by.
    std::chrono::steady_clock::time_point at;
};

// Adds both kinds of switch for one thread. A thread that ended after it was listed has no file to
// open, so it counts as 0.
long long switchesOf(const std::string& statusPath)
{
    std::ifstream status(statusPath);
    std::string line;
    long long total = 0;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        long long n = 0;
        fields >> key >> n;
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:")
            total += n;
    }
    return total;
}

// The counters are running totals, so only the difference between two snapshots tells a cost. What
// cannot be read from /proc stays 0.
Usage usageOf(pid_t pid)
{
    Usage u;
    u.at = std::chrono::steady_clock::now();
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold spaces: utime and stime are the 14th and 15th.
    const auto close = all.rfind(')');
    if (close != std::string::npos) {
        std::istringstream rest(all.substr(close + 2));
        std::string field;
        long long utime = 0, stime = 0;
        // The first word after the parenthesis is field 3, so i starts there to match the field
        // numbers; utime, field 14, is the twelfth word read.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::atoll(field.c_str());
            if (i == 15)
                stime = std::atoll(field.c_str());
        }
        // Clock ticks to seconds: at 100 ticks a second, 250 ticks are 2.5 s, and a single tick
        // over a 10 s run already shows as 0.1 %.
        u.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // The process's own status file counts the switches of its main thread only, so the threads
    // are added up one by one.
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                u.switches += switchesOf(tasks + "/" + entry->d_name + "/status");
        }
        closedir(dir);
    }
    return u;
}

// The server handles a connection's requests in order, so once this reply is back, the earlier
// ones have been processed. The reply itself is not used.
void sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom if no program has named it yet. Without a reply the
    // result is XCB_ATOM_NONE.
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// Another program's connection, making its windows.
class Program {
public:
    explicit Program(e2e::XSession& session) : session_(session)
    {
        c_ = xcb_connect(session.display().c_str(), nullptr);
        // Points into data owned by the connection, so it is valid only until the disconnect in
        // the destructor.
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        // Looked up once here, so that retitle needs no round trip.
        netWmName_ = atom(c_, "_NET_WM_NAME");
        utf8_ = atom(c_, "UTF8_STRING");
    }
    ~Program() { xcb_disconnect(c_); }
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return screen_->root; }

    xcb_window_t create(int x, int y, const std::string& title)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, std::int16_t(x), std::int16_t(y), 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
        // Named before it is mapped, so the window already has its title when the window manager
        // takes it on.
        retitle(w, title);
        xcb_map_window(c_, w);
        return w;
    }

    // As a terminal showing a clock does: both names at once.
    void retitle(xcb_window_t w, const std::string& title)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, netWmName_, utf8_, 8, std::uint32_t(title.size()),
                            title.data());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            std::uint32_t(title.size()), title.data());
    }

    // True once the whole group is in the client list at the same time, false after 30 seconds.
    bool waitManaged(const std::vector<xcb_window_t>& windows)
    {
        return e2e::XSession::waitFor([&] {
            const auto listed = session_.clientList();
            return std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) {
                return std::find(listed.begin(), listed.end(), w) != listed.end();
            });
        }, 30s);
    }

private:
    e2e::XSession& session_;
    xcb_connection_t* c_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    xcb_atom_t netWmName_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
};

// Runs `change` 60 times a second for `seconds`; prints Quorvex's cost meanwhile.
template <typename Change>
void costRow(const char* what, pid_t quorvex, double seconds, Change change)
{
    const Usage before = usageOf(quorvex);
    const auto start = std::chrono::steady_clock::now();
    int n = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        change(n++);
        // Deadlines are counted from the start, not from the last change, so delays do not add up:
        // after three changes it sleeps until 50.001 ms. When behind, it returns at once and the
        // loop catches up.
        std::this_thread::sleep_until(start + n * std::chrono::microseconds(16667));
    }
    const Usage after = usageOf(quorvex);
    // Uses the snapshots' own times, since the loop can run a little past the seconds asked for.
    const double wall = std::chrono::duration<double>(after.at - before.at).count();
    // For example, 0.02 s of CPU and 80 switches over 10 s print as 0.20 % and 8.0.
    std::printf("| %s | %d | %.2f %% | %.1f |\n", what, n, 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall,
                double(after.switches - before.switches) / wall);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    e2e::XSession session;
    Program program(session);
    xcb_connection_t* c = program.connection();
    const xcb_window_t busy = program.create(50, 50, "clock 0");
    program.waitManaged({busy});
    sync(c);

    const char* build = std::getenv("QUORVEX_IDLE_BINARY");
    e2e::Process quorvex = session.spawn({build ? build : QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb"});
    if (!e2e::XSession::waitFor(
            [&] { return quorvex.output().find("[Quorvex] Event tap active") != std::string::npos; }, 30s)) {
        std::fprintf(stderr, "Quorvex did not start: %s\n", quorvex.output().c_str());
        return 1;
    }
    // Lets the work of starting up die down, so that it does not count in the first row.
    std::this_thread::sleep_for(2s);
    const pid_t pid = quorvex.pid();

    std::printf("Quorvex idle while another program changes, %.0f s each (goal: at most 0.1 %% of a core, "
                "10 wake-ups a second)\n\n",
                options.seconds);
    std::printf("| other program | changes | CPU (one core) | wake-ups/s |\n|---|---|---|---|\n");
    // The baseline. Its changes column still counts turns of the loop, about 600 in 10 s, though
    // nothing is changed.
    costRow("nothing", pid, options.seconds, [](int) {});
    costRow("retitles 60/s", pid, options.seconds, [&](int n) {
        program.retitle(busy, "clock " + std::to_string(n));
        // Sends the change now; left in the buffer, changes would reach the server in bunches and
        // not 60 times a second.
        xcb_flush(c);
    });
    costRow("moves 60/s", pid, options.seconds, [&](int n) {
        // x runs from 50 to 249 and then jumps back to 50, so the window moves at each step while
        // y stays the same.
        const std::uint32_t xy[] = {std::uint32_t(50 + n % 200), 50};
        xcb_configure_window(c, busy, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
        xcb_flush(c);
    });

    std::printf("\nResident memory (goal: within 10 MiB of the start, flat)\n\n");
    std::printf("| | MiB |\n|---|---|\n");
    std::this_thread::sleep_for(1s);
    std::printf("| at the start | %.1f |\n", bench::memoryOf(pid).rssMiB);
    std::fflush(stdout);
    // Windows come and go in groups, each group managed before it goes.
    constexpr int kGroup = 50;
    // The last group takes what is left: 120 windows make groups of 50, 50 and 20.
    for (int made = 0; made < options.windows; made += kGroup) {
        std::vector<xcb_window_t> group;
        for (int i = 0; i < kGroup && made + i < options.windows; ++i)
            group.push_back(program.create(100 + 10 * i, 100 + 5 * i, "passing " + std::to_string(made + i)));
        // Gets the new windows to the server before the wait, which asks for the client list
        // through the session and not through this connection.
        sync(c);
        program.waitManaged(group);
        for (xcb_window_t w : group)
            xcb_destroy_window(c, w);
        sync(c);
    }
    std::this_thread::sleep_for(2s);
    std::printf("| after %d windows came and went | %.1f |\n", options.windows, bench::memoryOf(pid).rssMiB);
    std::fflush(stdout);

    // The active window changes as fast as the server takes it, between two windows.
    const xcb_window_t other = program.create(400, 300, "other");
    program.waitManaged({other});
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    // Writes the root window's property directly instead of asking the window manager. Even turns
    // name one window and odd turns the other, so each write changes the value.
    for (int i = 0; i < options.changes; ++i) {
        const xcb_window_t w = i % 2 ? busy : other;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, program.root(), active, XCB_ATOM_WINDOW, 32, 1, &w);
        // A round trip after every 1000 changes keeps unprocessed requests from piling up without
        // limit.
        if (i % 1000 == 999)
            sync(c);
    }
    // Covers the changes since the last round trip when the count is not a multiple of 1000.
    sync(c);
    std::this_thread::sleep_for(2s);
    std::printf("| after %d changes of the active window | %.1f |\n", options.changes, bench::memoryOf(pid).rssMiB);

    // The gesture after them: key to panel.
    const auto start = std::chrono::steady_clock::now();
    // The modifier stays down through Tab and the wait. This is the first gesture of the run, so
    // the output line looked for cannot come from an earlier one.
    session.keyDown("Super_L");
    session.tap("Tab");
    const bool shown = e2e::XSession::waitFor(
        [&] { return quorvex.output().find("Setting isSwitcherVisible = true") != std::string::npos; }, 10s);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Sent whether or not the switcher appeared, so the modifier does not stay pressed.
    session.tap("Escape");
    session.keyUp("Super_L");
    if (shown)
        std::printf("\nThe next gesture, Tab to the switcher shown (polled): %.0f ms\n", ms);
    else
        std::printf("\nThe next gesture did not show the switcher\n");
    // Has to be read before the process is ended, as it is looked up by pid.
    std::printf("| then | %.1f MiB |\n", bench::memoryOf(pid).rssMiB);
    quorvex.kill(SIGTERM);
    quorvex.wait(5s);
    return 0;
}
