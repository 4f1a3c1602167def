// Private X desktops for end-to-end tests.
#include "tests/e2e/support/XSession.h"

#include <xcb/xcb_icccm.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <algorithm>
#include <array>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {

namespace {

// mkdtemp replaces the six X in place with a unique suffix and creates the directory, which is why
// it gets the string's own writable buffer.
std::string makeTempDir(const char* prefix)
{
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

const std::map<std::string, std::uint32_t> keysyms = {
    {"Tab", 0xff09},       {"Escape", 0xff1b},    {"Return", 0xff0d},    {"BackSpace", 0xff08},
    {"Shift_L", 0xffe1},   {"Shift_R", 0xffe2},   {"Control_L", 0xffe3}, {"Control_R", 0xffe4},
    {"Alt_L", 0xffe9},     {"Alt_R", 0xffea},     {"Super_L", 0xffeb},   {"Super_R", 0xffec},
    {"space", 0x20},       {"comma", 0x2c},
};

// Named keys come from the table. A single character stands for itself, because printable Latin-1
// keysyms equal their character codes: "a" gives 0x61. Other names throw, so a misspelt key ends
// the test instead of pressing nothing.
std::uint32_t keysymFor(const std::string& name)
{
    auto it = keysyms.find(name);
    if (it != keysyms.end())
        return it->second;
    if (name.size() == 1)
        return static_cast<unsigned char>(name[0]);
    throw std::runtime_error("unknown keysym " + name);
}

} // namespace

// Starts argv[0], looked up on PATH, with stdout and stderr going to outputPath and stdin at end
// of file. The parent gets the pid at once; a program that cannot be executed shows up only later,
// as exit status 127. keepFd is the one descriptor above 2 that the child inherits, and -1 keeps
// none.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath, int keepFd)
{
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Makes the child leader of a new process group whose number is its pid, which ~Process
        // needs in order to signal the child and its offspring together.
        setpgid(0, 0);
        int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            dup2(devnull, 0);
            close(devnull);
        }
        // Drops what the test process has open, such as its X connection or the read end of the
        // display pipe, so the child cannot keep them alive.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keepFd)
                close(fd);
        }
        // "NAME=value" sets, a bare "NAME" removes.
        for (const auto& kv : env) {
            // putenv keeps the pointer it is given, hence the copy, which lasts until exec
            // replaces the process image.
            if (kv.find('=') == std::string::npos)
                unsetenv(kv.c_str());
            else
                putenv(strdup(kv.c_str()));
        }
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer. The strings stay owned by
        // argv, which outlives the call.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    return pid;
}

// The source is left with pid -1, so its destructor signals nothing and the child has a single
// owner.
Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), outputPath_(std::move(other.outputPath_)), status_(other.status_)
{
}

Process& Process::operator=(Process&& other) noexcept
{
    // A child still held here is killed and reaped before its pid is overwritten, since nothing
    // could reach it afterwards. Assigning an empty Process is how ~XSession stops the window
    // manager and the server.
    if (this != &other) {
        if (pid_ > 0)
            kill(SIGKILL), wait(1s);
        pid_ = std::exchange(other.pid_, -1);
        outputPath_ = std::move(other.outputPath_);
        status_ = other.status_;
    }
    return *this;
}

Process::~Process()
{
    // The whole process group (each child leads one of its own), so what it
    // started goes too: dbus-run-session ends on SIGTERM without ending its
    // dbus-daemon. Signalled only while the leader is not yet reaped, so the
    // group's number cannot belong to anyone else.
    if (pid_ > 0 && running()) {
        ::kill(-pid_, SIGTERM);
        if (!wait(2s)) {
            ::kill(-pid_, SIGKILL);
            wait(2s);
        }
    }
}

// Not a pure query: the call that notices the exit also reaps the child and stores its status.
// From then on the pid may be reused by the system, so kill() and later calls check status_ first.
bool Process::running()
{
    if (pid_ <= 0 || status_)
        return false;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        // Follows the shell's convention: a normal exit keeps its code, death by a signal gives
        // 128 plus its number, so SIGKILL (9) reads as 137.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return r == 0;
}

// Reads the log file afresh on each call, so it works while the process is still writing and after
// it has ended.
std::string Process::output() const
{
    std::ifstream in(outputPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Process::kill(int signal)
{
    if (pid_ > 0 && !status_)
        ::kill(pid_, signal);
}

// Polls every 5 ms and yields the exit status, or nullopt when the time runs out with the process
// still alive. A timeout does not stop the process; that is left to the caller or the destructor.
std::optional<int> Process::wait(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

// Brings the desktop up in dependency order: home directory, server, connection, keyboard, then
// window manager. Each step throws if it fails, with the log of the program concerned where there
// is one, so a constructed session is ready for clients.
XSession::XSession(SessionOptions options) : options_(std::move(options))
{
    home_ = makeTempDir("quorvex-e2e-");
    fs::create_directories(fs::path(home_) / ".cache");
    fs::create_directories(fs::path(home_) / ".config" / "openbox");

    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24";
    // With -displayfd the server picks a free display number itself and writes it to the pipe once
    // it accepts connections, so sessions can run side by side. -noreset keeps its state when the
    // last client leaves.
    xvfb_ = Process(spawnProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                  "tcp", "-noreset", "+extension", "RANDR", "+extension", "Composite"},
                                 {}, home_ + "/xvfb.log", fds[1]),
                    home_ + "/xvfb.log");
    // The parent must drop its copy of the write end. Otherwise the read below would never see end
    // of file if the server died before writing, and would block for good.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + xvfb_.output());
    // The server writes for example "99" and a newline, which gives ":99".
    display_ = ":" + number;
    // Set in the test process as well, so code under test that opens the default display finds
    // this server and not the developer's desktop.
    setenv("DISPLAY", display_.c_str(), 1);

    conn_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(conn_))
        throw std::runtime_error("cannot connect to " + display_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    settleKeyboardDevice();

    // Runs before the window manager starts, so configuration files that the hook writes are
    // already there to be read.
    if (options_.prepareHome)
        options_.prepareHome(home_);
    if (options_.windowManager && !options_.windowManagerCommand.empty()) {
        std::vector<std::string> argv;
        for (std::string arg : options_.windowManagerCommand) {
            // Lets a command name files in the temporary home, whose path is not known until now.
            // Only the first {home} in an argument is replaced; 6 is its length.
            if (const auto at = arg.find("{home}"); at != std::string::npos)
                arg.replace(at, 6, home_);
            argv.push_back(arg);
        }
        wm_ = spawn(argv);
        // Window managers that follow EWMH set this property on the root window when they start.
        // It does not yet prove that they handle windows, so waitUntilManaging follows.
        const bool ready = waitFor([this] { return cardinal(root_, "_NET_SUPPORTING_WM_CHECK").has_value(); }, 20s);
        if (!ready || !waitUntilManaging())
            throw std::runtime_error(argv.front() + " did not start: " + wm_.output());
    } else if (options_.windowManager) {
        std::string rc;
        {
            std::ifstream in("/etc/xdg/openbox/rc.xml");
            std::stringstream ss;
            ss << in.rdbuf();
            rc = ss.str();
        }
        if (!options_.openboxKeybinds.empty()) {
            // Extra bindings go inside the keyboard section, just before its closing tag, so the
            // system's default bindings stay in force. If the tag is not found the text is used
            // unchanged.
            auto at = rc.find("</keyboard>");
            if (at != std::string::npos)
                rc.insert(at, options_.openboxKeybinds);
        }
        std::ofstream(fs::path(home_) / ".config" / "openbox" / "rc.xml") << rc;
        if (options_.windowManagerProgram == "icewm")
            wm_ = spawn({"icewm"});
        else
            wm_ = spawn({"openbox", "--sm-disable", "--config-file", home_ + "/.config/openbox/rc.xml"});
        const bool ready = waitFor([this] { return cardinal(root_, "_NET_SUPPORTING_WM_CHECK").has_value(); });
        if (!ready || !waitUntilManaging())
            throw std::runtime_error(options_.windowManagerProgram + " did not start: " + wm_.output());
    }
}

void XSession::settleKeyboardDevice()
{
    // The core keyboard takes on the key map of the device each key comes
    // from, and the server tells every client when it switches: the first
    // XTEST key does so. openbox answers by dropping all its key grabs and
    // making them again, one round trip per binding; a grab made meanwhile
    // (a test that chooses Alt) takes Alt+Tab from it for good. One key now,
    // before any client runs, makes the switch while nobody is listening.
    tap("Shift_L");
    // The notices of the switch came to this connection too.
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_))
        free(event);
}

bool XSession::waitUntilManaging()
{
    // openbox publishes its check window before it handles map requests; a
    // client mapped in between is never managed. Map a probe until one is.
    const xcb_window_t probe = xcb_generate_id(conn_);
    // Override-redirect is left unset, so mapping this window is passed to the window manager as a
    // request, just as for an ordinary client.
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    bool managed = false;
    // Fifty tries of about 200 ms each bound the wait to some ten seconds.
    for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
        xcb_map_window(conn_, probe);
        xcb_flush(conn_);
        // Some window managers (i3) set no WM_STATE; every one lists what it manages.
        managed = waitFor(
            [&] {
                const auto list = clientList();
                return !atomList(probe, "WM_STATE").empty()
                    || std::find(list.begin(), list.end(), probe) != list.end();
            },
            200ms);
    }
    // The probe must not remain in the client list, where tests that count windows would find it.
    xcb_destroy_window(conn_, probe);
    sync();
    return managed;
}

XSession::~XSession()
{
    // The window manager goes first, while its server still runs, then this connection, then the
    // server. The home directory comes last because the processes have their logs and settings in
    // it.
    wm_ = Process();
    if (conn_)
        xcb_disconnect(conn_);
    xvfb_ = Process();
    std::error_code ec;
    // Setting the variable to any value, even an empty one, keeps the logs for inspection. With
    // the error code, a directory that cannot be removed raises no filesystem exception from the
    // destructor.
    if (!std::getenv("QUORVEX_KEEP_E2E_HOME"))
        fs::remove_all(home_, ec);
}

// Ends the server abruptly, as a crash would, to show how clients cope. Queries on this session
// get no replies afterwards: property lists come back empty and keycode() throws.
void XSession::stopServer()
{
    xvfb_.kill(SIGKILL);
    xvfb_.wait(10s);
}

// Runs a client on this display with its home, cache, configuration and runtime directories inside
// the temporary home.
Process XSession::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env = {"DISPLAY=" + display_, "HOME=" + home_, "XDG_CACHE_HOME=" + home_ + "/.cache",
                                    "XDG_CONFIG_HOME=" + home_ + "/.config", "XDG_RUNTIME_DIR=" + home_};
    // Appended last because entries are applied in order: a caller's "HOME=..." overrides the
    // default above, and a bare "HOME" removes it.
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // Shared by all sessions of the test process; it gives each client a log file of its own.
    static int counter = 0;
    std::string out = home_ + "/proc-" + std::to_string(++counter) + ".log";
    return Process(spawnProcess(argv, env, out, -1), out);
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout. It
// may run many times and should have no effects that must happen only once. A slow condition can
// overrun the timeout, as it is not interrupted.
bool XSession::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Looks the key up in the server's current map, not a fixed table, so it follows the layout in
// use. The map is fetched anew for each call.
xcb_keycode_t XSession::keycode(const std::string& name)
{
    const std::uint32_t sym = keysymFor(name);
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, count), nullptr);
    if (!reply)
        throw std::runtime_error("no keyboard mapping");
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int i = 0; i < count && !found; ++i) {
        for (int j = 0; j < per; ++j) {
            // The map is a flat array with one row of per keysyms for each keycode. With a lowest
            // keycode of 8, a match in row 15 gives keycode 23. All columns count, so a shifted
            // symbol finds its key too, but Shift itself is not pressed; the caller holds
            // modifiers with keyDown().
            if (syms[i * per + j] == sym) {
                found = static_cast<xcb_keycode_t>(setup->min_keycode + i);
                break;
            }
        }
    }
    free(reply);
    if (!found)
        throw std::runtime_error("no keycode for " + name);
    return found;
}

void XSession::keyDown(const std::string& name)
{
    // For XTEST the time is a delay in milliseconds, so XCB_CURRENT_TIME, which is 0, means at
    // once. The key stays down until keyUp(), which lets a test hold a modifier across several
    // taps.
    xcb_test_fake_input(conn_, XCB_KEY_PRESS, keycode(name), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XSession::keyUp(const std::string& name)
{
    xcb_test_fake_input(conn_, XCB_KEY_RELEASE, keycode(name), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XSession::tap(const std::string& name)
{
    keyDown(name);
    keyUp(name);
}

void XSession::click(int x, int y)
{
    // The pointer must move first, since a button event takes effect wherever the pointer is.
    // Detail 0 makes the motion absolute, in root coordinates; button 1 is normally the left one.
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

// The server handles a connection's requests in order, so a reply to this cheap query shows that
// those sent before it have been processed. It says nothing about whether other clients have
// reacted; use waitFor() for that.
void XSession::sync()
{
    free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

xcb_atom_t XSession::atom(const std::string& name)
{
    // The 0 asks the server to create the atom if no client has used the name yet, so comparing
    // against a state nobody has set still works.
    auto* reply = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    xcb_atom_t a = XCB_ATOM_NONE;
    if (reply)
        a = reply->atom;
    free(reply);
    return a;
}

// Reads any property of 32-bit items, so it serves window lists and cardinals as well as atoms. A
// missing property, another format or a vanished window all give an empty list.
std::vector<std::uint32_t> XSession::atomList(xcb_window_t window, const std::string& property)
{
    std::vector<std::uint32_t> out;
    auto* reply = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
    if (reply && reply->format == 32) {
        auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes and each item takes four, so 12 bytes give three values.
        out.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return out;
}

// nullopt keeps "not set" apart from a stored 0, which matters for desktops because the first one
// is number 0.
std::optional<std::uint32_t> XSession::cardinal(xcb_window_t window, const std::string& property)
{
    auto values = atomList(window, property);
    if (values.empty())
        return std::nullopt;
    return values.front();
}

xcb_window_t XSession::activeWindow()
{
    return cardinal(root_, "_NET_ACTIVE_WINDOW").value_or(0);
}

// Bottom to top by EWMH, so the front-most window is last. clientList() has the order in which
// windows were first managed.
std::vector<xcb_window_t> XSession::clientListStacking()
{
    return atomList(root_, "_NET_CLIENT_LIST_STACKING");
}

std::vector<xcb_window_t> XSession::clientList()
{
    return atomList(root_, "_NET_CLIENT_LIST");
}

// The server's own input focus, which may differ from the active window that the window manager
// announces.
xcb_window_t XSession::focusedWindow()
{
    auto* reply = xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr);
    xcb_window_t w = reply ? reply->focus : xcb_window_t{0};
    free(reply);
    return w;
}

namespace {
// WM_CLASS as its two parts, read as bytes: libxcb-icccm's reader runs past
// a value that lacks its final NUL, as some clients write it.
std::pair<std::string, std::string> classParts(xcb_connection_t* c, xcb_window_t window)
{
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    std::string text;
    if (reply && reply->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    // The value is instance, NUL, class, NUL: "xterm\0XTerm\0" gives "xterm" and "XTerm". Without
    // the final NUL the second part simply runs to the end of the bytes received, and without any
    // NUL the class is empty.
    const auto end = text.find('\0');
    if (end == std::string::npos)
        return {text, {}};
    std::string rest = text.substr(end + 1);
    return {text.substr(0, end), rest.substr(0, rest.find('\0'))};
}
} // namespace

std::string XSession::wmClass(xcb_window_t window)
{
    return classParts(conn_, window).second;
}

std::string XSession::wmInstance(xcb_window_t window)
{
    return classParts(conn_, window).first;
}

std::string XSession::wmName(xcb_window_t window)
{
    // The EWMH name is UTF-8 and takes precedence; the older WM_NAME serves clients that set only
    // that, or leave the first one empty.
    for (const char* prop : {"_NET_WM_NAME", "WM_NAME"}) {
        auto* reply = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, atom(prop), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
        if (reply && xcb_get_property_value_length(reply) > 0) {
            std::string s(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            free(reply);
            return s;
        }
        free(reply);
    }
    return {};
}

// Returns the first managed window whose class and title match exactly; an empty title accepts
// any. The title is compared as it is now, so a client that renames itself stops matching.
std::optional<xcb_window_t> XSession::findClient(const std::string& cls, const std::string& title)
{
    for (xcb_window_t w : clientList()) {
        if (wmClass(w) == cls && (title.empty() || wmName(w) == title))
            return w;
    }
    return std::nullopt;
}

// Searches the whole window tree by instance name, so it also finds popups and panels that the
// window manager does not list.
std::optional<xcb_window_t> XSession::findViewable(const std::string& instance)
{
    std::vector<xcb_window_t> todo{root_};
    while (!todo.empty()) {
        const xcb_window_t w = todo.back();
        todo.pop_back();
        auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr);
        // Windows can vanish during the walk; one that has gone is skipped and the search goes on.
        if (!tree)
            continue;
        const auto* kids = xcb_query_tree_children(tree);
        std::vector<xcb_window_t> children(kids, kids + xcb_query_tree_children_length(tree));
        free(tree);
        for (xcb_window_t child : children) {
            // Queued before the name is checked, so the children of windows that do not match,
            // such as window manager frames, are searched too.
            todo.push_back(child);
            if (wmInstance(child) != instance)
                continue;
            auto* attrs = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, child), nullptr);
            const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attrs);
            if (viewable)
                return child;
        }
    }
    return std::nullopt;
}

std::optional<Rect> XSession::rootRect(xcb_window_t window)
{
    auto* geo = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
    // Geometry is relative to the parent, which for a managed window is often the window manager's
    // frame. Translating the window's own origin gives its place on the screen: 4, 20 inside a
    // borderless frame at 100, 100 becomes 104, 120.
    auto* pos = xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr);
    std::optional<Rect> out;
    if (geo && pos)
        out = Rect{pos->dst_x, pos->dst_y, geo->width, geo->height};
    free(geo);
    free(pos);
    return out;
}

namespace {
// The message goes to the root window, while ev.window names the window it concerns. The two event
// masks are those EWMH prescribes; they deliver it to the window manager, which listens for
// substructure events there.
void sendRootMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                     std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (int i = 0; i < 5; ++i)
        ev.data.data32[i] = data[static_cast<std::size_t>(i)];
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}
} // namespace

// Like the requests below, waits up to 3 seconds for the window manager to publish the result, and
// returns either way. Tests that depend on the outcome must check it themselves.
void XSession::setCurrentDesktop(std::uint32_t desktop)
{
    sendRootMessage(conn_, root_, root_, atom("_NET_CURRENT_DESKTOP"), {desktop, XCB_CURRENT_TIME, 0, 0, 0});
    waitFor([&] { return cardinal(root_, "_NET_CURRENT_DESKTOP") == desktop; }, 3s);
}

void XSession::moveToDesktop(xcb_window_t window, std::uint32_t desktop)
{
    // The 2 is the EWMH source indication for pagers and similar tools, which marks the request as
    // a direct user action. activate() sends the same, in the first field.
    sendRootMessage(conn_, root_, window, atom("_NET_WM_DESKTOP"), {desktop, 2, 0, 0, 0});
    waitFor([&] { return cardinal(window, "_NET_WM_DESKTOP") == desktop; }, 3s);
}

void XSession::minimize(xcb_window_t window)
{
    // Iconifying is requested through the older ICCCM message, while its completion is read from
    // the EWMH hidden state.
    sendRootMessage(conn_, root_, window, atom("WM_CHANGE_STATE"), {XCB_ICCCM_WM_STATE_ICONIC, 0, 0, 0, 0});
    const xcb_atom_t hidden = atom("_NET_WM_STATE_HIDDEN");
    waitFor([&] {
        for (auto a : atomList(window, "_NET_WM_STATE"))
            if (a == hidden)
                return true;
        return false;
    }, 3s);
}

void XSession::activate(xcb_window_t window)
{
    sendRootMessage(conn_, root_, window, atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
    waitFor([&] { return activeWindow() == window; }, 3s);
}

// A grab succeeds only while no other client holds the keyboard, so a trial grab tells whether
// someone does.
bool XSession::keyboardGrabbable()
{
    auto* reply = xcb_grab_keyboard_reply(
        conn_, xcb_grab_keyboard(conn_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    if (ok) {
        // Released at once and flushed, because until the server sees this the test itself would
        // swallow all keys.
        xcb_ungrab_keyboard(conn_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
    }
    return ok;
}

// Uses ImageMagick's import. False if it is not installed (status 127), fails, or takes longer
// than 20 seconds, in which case p's destructor ends it.
bool XSession::screenshot(const std::string& path)
{
    Process p = spawn({"import", "-window", "root", path});
    auto status = p.wait(20s);
    return status && *status == 0 && fs::exists(path);
}

} // namespace e2e
