// Private sway desktops for end-to-end tests.
#include "tests/e2e/wayland/support/SwaySession.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e::wayland {

namespace {

// The session's user when the test runs as root (sway refuses root).
constexpr const char* sessionUser = "nobody";
// Used by name both for chown and for setpriv's `--regid`, so a root run needs a group of exactly
// this name on the machine.
constexpr const char* sessionGroup = "nogroup";

bool runningAsRoot()
{
    return geteuid() == 0;
}

// Changes the owner of this one path, not of what lies below it, and does nothing unless the test
// runs as root. A failed lookup or chown throws, so a session never goes on with files its own
// user cannot use.
void giveToSessionUser(const std::string& path)
{
    if (!runningAsRoot())
        return;
    const passwd* user = getpwnam(sessionUser);
    const group* grp = getgrnam(sessionGroup);
    if (!user || !grp || chown(path.c_str(), user->pw_uid, grp->gr_gid) != 0)
        throw std::runtime_error("cannot give " + path + " to " + sessionUser);
}

// Text that is not JSON gives a null document, whose object() and array() are empty: callers then
// find nothing rather than get an error.
QJsonDocument parseJson(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text));
}

// Walks the tree depth first. `output` and `workspace` are copies, so a name set at one node
// reaches its descendants but not its siblings: below output HEADLESS-1 and workspace 1, each
// window gets "HEADLESS-1" and "1".
void collectWindows(const QJsonObject& node, std::string output, std::string workspace, std::vector<SwayWindow>& out)
{
    const QString type = node.value("type").toString();
    if (type == "output")
        output = node.value("name").toString().toStdString();
    else if (type == "workspace")
        workspace = node.value("name").toString().toStdString();
    const QJsonArray tiled = node.value("nodes").toArray();
    // sway lists floating containers apart from tiled ones. A missing key reads as an empty array,
    // so leaves need no special case.
    const QJsonArray floating = node.value("floating_nodes").toArray();
    // A window is a leaf container with a client behind it.
    if ((type == "con" || type == "floating_con") && tiled.isEmpty() && floating.isEmpty()
        && node.contains("pid")) {
        SwayWindow window;
        // Read as a 64-bit integer and kept unchanged, because focus() and the move methods put it
        // back into a `con_id` criterion.
        window.id = node.value("id").toInteger();
        window.appId = node.value("app_id").toString().toStdString();
        window.title = node.value("name").toString().toStdString();
        window.pid = node.value("pid").toInt();
        const QJsonObject rect = node.value("rect").toObject();
        window.rect = {rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                       rect.value("height").toInt()};
        window.workspace = workspace;
        window.output = output;
        window.focused = node.value("focused").toBool();
        window.visible = node.value("visible").toBool();
        out.push_back(window);
    }
    for (const auto& child : tiled)
        collectWindows(child.toObject(), output, workspace, out);
    for (const auto& child : floating)
        collectWindows(child.toObject(), output, workspace, out);
}

// foot 1.28 (Debian unstable) takes its colours from [colors-dark] and
// refuses [colors], the only name foot 1.21 and older know: ask the foot at
// hand, once.
const std::string& footColours()
{
    // A function-local static: the probe runs on the first call and its answer serves the whole
    // test process. Exit status 0 means foot accepted the section name; any other result picks
    // "colors".
    static const std::string section =
        std::system("foot -o colors-dark.background=000000 --check-config >/dev/null 2>&1") == 0 ? "colors-dark"
                                                                                                   : "colors";
    return section;
}

} // namespace

// The moved-from object is left with gate -1, so its destructor's release() returns at once and
// the descriptor is closed only by the new owner.
KeyHold::KeyHold(KeyHold&& other) noexcept
    : process_(std::move(other.process_)), gate_(std::exchange(other.gate_, -1))
{
}

KeyHold::~KeyHold()
{
    // Keys still held are let go even when a test leaves early, for example at a failed ASSERT.
    // This can block for as long as release() waits, and its result is dropped.
    release();
}

bool KeyHold::release()
{
    // A second call, or one on a moved-from object, returns false even if the first release
    // succeeded.
    if (gate_ < 0)
        return false;
    // End of wtype's input: it goes on with the keys after the wait.
    close(gate_);
    // Cleared before the wait, so holding() is already false and the destructor cannot close the
    // same descriptor number again.
    gate_ = -1;
    const auto status = process_.wait(30s);
    return status && *status == 0;
}

// Returns only once sway answers over IPC and lists a keyboard; otherwise it throws and leaves no
// directory behind, apart from what could not be removed.
SwaySession::SwaySession(SwayOptions options) : options_(std::move(options))
{
    // mkdtemp writes the final name over the X's in this buffer, so it has to be a writable
    // string.
    std::string tmpl = (fs::temp_directory_path() / "quorvex-sway-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    runtimeDir_ = tmpl;
    try {
        start();
    } catch (...) {
        // No destructor runs for a session that never started.
        keyboard_.reset();
        sway_ = Process();
        // The error_code overload does not throw for a failed removal, so the exception that
        // stopped start() is the one the caller sees.
        std::error_code ec;
        fs::remove_all(runtimeDir_, ec);
        throw;
    }
}

// The order matters: files and their ownership first, then sway, its sockets, its answers, and the
// keyboard last, since hold() needs a display to connect to.
void SwaySession::start()
{
    home_ = runtimeDir_ + "/home";
    // The empty entry makes the home directory itself, which each spawned program enters first
    // through `env -C`.
    for (const char* sub : {"", "/.config", "/.cache", "/.local", "/.local/share"})
        fs::create_directories(home_ + sub);

    const std::string config = runtimeDir_ + "/sway.config";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // sway reads it. The test's own lines come last, after the defaults.
    std::ofstream(config) << "output HEADLESS-1 resolution " << options_.width << "x" << options_.height
                          << " position 0 0\n"
                          << "xwayland disable\n"
                          << "focus_follows_mouse no\n"
                          // Nothing of sway's own drawing changes with the
                          // focus: a screenshot shows the windows' pixels.
                          << "default_border none\n"
                          << "default_floating_border none\n"
                          << options_.config << "\n";

    // XDG_RUNTIME_DIR must belong to the session's user alone.
    chmod(runtimeDir_.c_str(), 0700);
    // The iterator visits what is below the directory but not the directory itself, hence the
    // separate call after the loop.
    for (const auto& entry : fs::recursive_directory_iterator(runtimeDir_))
        giveToSessionUser(entry.path().string());
    giveToSessionUser(runtimeDir_);

    // Both socket members are still empty here, so environment() gives sway neither
    // WAYLAND_DISPLAY nor SWAYSOCK. The pixman renderer draws in software and needs no GPU.
    sway_ = spawn({"sway", "-c", config},
                  {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});

    // A fresh runtime directory holds sway's sockets alone.
    const bool sockets = waitFor([this] {
        // A sway that has exited ends the polling at once instead of using up the timeout; the
        // check after the wait tells this from success.
        if (!sway_.running())
            return true;
        for (const auto& entry : fs::directory_iterator(runtimeDir_)) {
            const std::string name = entry.path().filename().string();
            // The name without a dot keeps the socket "wayland-1" and passes over its lock file
            // "wayland-1.lock".
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos && entry.is_socket())
                waylandDisplay_ = name;
            else if (name.rfind("sway-ipc.", 0) == 0 && entry.is_socket())
                swaySocket_ = entry.path().string();
        }
        return !waylandDisplay_.empty() && !swaySocket_.empty();
    });
    if (!sockets || !sway_.running() || waylandDisplay_.empty() || swaySocket_.empty())
        throw std::runtime_error("sway did not start: " + sway_.output());
    // A socket can exist before sway serves it, so a real query is repeated until the output named
    // in the configuration shows up. Each try has its own 10 second limit.
    const bool answering = waitFor([this] {
        const auto [status, out] = run({"swaymsg", "-r", "-t", "get_outputs"}, 10s);
        return status && *status == 0 && out.find("HEADLESS-1") != std::string::npos;
    });
    if (!answering)
        throw std::runtime_error("sway does not answer on " + swaySocket_ + ": " + sway_.output());

    // Headless, sway has no keyboard of its own, and a seat without one
    // gives no client the keyboard: a surface mapped after the keys of a
    // quick gesture (their wtype gone) would never get it. A wtype that
    // waits stands for the keyboard a person always has.
    keyboard_.emplace(hold({}, {}));
    // hold() returns without waiting for wtype to connect, so sway's list of inputs is polled
    // until the new keyboard is in it.
    const bool keyboard = waitFor([this] {
        const auto [status, out] = run({"swaymsg", "-r", "-t", "get_inputs"});
        return status && *status == 0 && out.find("\"keyboard\"") != std::string::npos;
    });
    if (!keyboard)
        throw std::runtime_error("no keyboard in sway: " + sway_.output());
}

SwaySession::~SwaySession()
{
    // The waiting wtype is released and waited for while sway still runs, and both are dealt with
    // before their directory is removed.
    keyboard_.reset();
    sway_ = Process();
    std::error_code ec;
    // Setting the variable to any value, even an empty one, keeps the directory with its logs and
    // configuration for a look after the test.
    if (!std::getenv("QUORVEX_KEEP_E2E_HOME"))
        fs::remove_all(runtimeDir_, ec);
}

std::vector<std::string> SwaySession::environment() const
{
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                    "HOME=" + home_,
                                    "XDG_RUNTIME_DIR=" + runtimeDir_,
                                    "XDG_CONFIG_HOME=" + home_ + "/.config",
                                    "XDG_CACHE_HOME=" + home_ + "/.cache",
                                    "XDG_DATA_HOME=" + home_ + "/.local/share",
                                    "LANG=C.UTF-8",
                                    "XDG_SESSION_TYPE=wayland",
                                    "QT_QPA_PLATFORM=wayland"};
    // Added only once start() has found the sockets, so what this returns grows while the session
    // starts.
    if (!waylandDisplay_.empty())
        env.push_back("WAYLAND_DISPLAY=" + waylandDisplay_);
    if (!swaySocket_.empty())
        env.push_back("SWAYSOCK=" + swaySocket_);
    return env;
}

// Wraps a command as `setpriv ... env -i -C HOME NAME=value... program args`, the setpriv part
// only for root. setpriv comes first because changing user needs the rights that the program must
// no longer have.
std::vector<std::string> SwaySession::asSessionUser(const std::vector<std::string>& argv,
                                                    const std::vector<std::string>& extraEnv) const
{
    std::vector<std::string> command;
    if (runningAsRoot())
        command = {"setpriv", std::string("--reuid=") + sessionUser, std::string("--regid=") + sessionGroup,
                   "--clear-groups"};
    // Nothing of the test's own environment (DISPLAY, a user's session) leaks
    // in, and the test's working directory (a build directory the session's
    // user may not enter) is not the clients'.
    command.insert(command.end(), {"env", "-i", "-C", home_});
    // Without a "=", find() gives npos and substr() keeps the whole text, so "LANG" and "LANG=C"
    // both give "LANG". That lets a bare name match the variable it drops.
    const auto nameOf = [](const std::string& kv) { return kv.substr(0, kv.find('=')); };
    for (const auto& kv : environment()) {
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(),
                                          [&](const std::string& extra) { return nameOf(extra) == nameOf(kv); });
        if (!replaced)
            command.push_back(kv);
    }
    // A bare name has done its work in the loop above. Passed on, env would take it for the
    // program to run.
    for (const auto& kv : extraEnv) {
        if (kv.find('=') != std::string::npos)
            command.push_back(kv);
    }
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The counter goes up on every call, so no two programs of a session share a log. screenshot()
// draws on the same counter.
std::string SwaySession::logPath()
{
    return runtimeDir_ + "/proc-" + std::to_string(++logCounter_) + ".log";
}

Process SwaySession::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    // This log stays in the session's directory, since the Process returned still refers to it;
    // run() removes its own.
    const std::string out = logPath();
    return Process(spawnProcess(asSessionUser(argv, extraEnv), {}, out, -1), out);
}

std::pair<std::optional<int>, std::string> SwaySession::run(const std::vector<std::string>& argv,
                                                            std::chrono::milliseconds timeout)
{
    const std::string log = logPath();
    Process process(spawnProcess(asSessionUser(argv, {}), {}, log, -1), log);
    const auto status = process.wait(timeout);
    // Taken before the log is removed, as the Process was given that file for its output.
    const std::string out = process.output();
    std::error_code ec;
    fs::remove(log, ec);
    return {status, out};
}

Process SwaySession::terminal(const TerminalOptions& options)
{
    // Becomes `$0` of the `sh -c` script below, quoted there, so a path with spaces arrives whole
    // and is never parsed as shell code.
    const std::string target = options.keysFile.empty() ? "/dev/null" : options.keysFile;
    std::vector<std::string> argv = {"foot", "--app-id", options.appId, "--title", options.title};
    if (!options.background.empty())
        argv.insert(argv.end(), {"-o", footColours() + ".background=" + options.background});
    // Keys reach the file one by one, not a line at a time.
    argv.insert(argv.end(), {"sh", "-c", "stty -icanon min 1; printf 'Quorvex test window\\n'; exec cat > \"$0\"", target});
    Process process = spawn(argv);
    // The wait finds the window by title alone, so each terminal in a session needs a title of its
    // own. The second running() check catches a foot that exited, whose output then goes into the
    // exception.
    const std::string& title = options.title;
    if (!waitFor([&] { return window(title).has_value() || !process.running(); }) || !process.running())
        throw std::runtime_error("foot \"" + title + "\" did not appear: " + process.output());
    return process;
}

std::string SwaySession::install(const std::string& path)
{
    const std::string dir = runtimeDir_ + "/bin";
    fs::create_directories(dir);
    giveToSessionUser(dir);
    // Only the file name is kept: installing another file of the same name replaces the first, and
    // click() can install its program anew each time.
    const std::string target = dir + "/" + fs::path(path).filename().string();
    fs::copy_file(path, target, fs::copy_options::overwrite_existing);
    chmod(target.c_str(), 0755);
    giveToSessionUser(target);
    return target;
}

bool SwaySession::click(int x, int y)
{
    const std::string pointer = install(QUORVEX_VIRTUAL_POINTER);
    // The pointer's position is sent as a share of the layout's size: 960, 540 of 1920, 1080 is
    // the middle. The single output sits at 0 0 with this size, so the numbers are also pixels.
    const auto [status, out] = run({pointer, std::to_string(x), std::to_string(y), std::to_string(options_.width),
                                    std::to_string(options_.height)});
    if (!status || *status != 0)
        std::fprintf(stderr, "virtual_pointer: %s\n", out.c_str());
    return status && *status == 0;
}

std::string SwaySession::writeFile(const std::string& name, const std::string& text)
{
    const fs::path target = fs::path(runtimeDir_) / name;
    fs::create_directories(target.parent_path());
    std::ofstream(target) << text;
    // Climbs from the file to the session's directory, which it leaves out: for "a/b.txt" it hands
    // over a/b.txt, then a.
    for (fs::path at = target; at != fs::path(runtimeDir_) && at.has_parent_path(); at = at.parent_path())
        giveToSessionUser(at.string());
    return target.string();
}

bool SwaySession::command(const std::string& command)
{
    // The `--` ends swaymsg's own options, so a command that begins with a dash is still sent to
    // sway.
    const auto [status, out] = run({"swaymsg", "-r", "--", command});
    if (!status || *status != 0)
        return false;
    const QJsonArray replies = parseJson(out).array();
    if (replies.isEmpty())
        return false;
    // sway replies once per command, and one string may hold several: "workspace 2; focus left"
    // gives two replies, and both must succeed.
    for (const auto& reply : replies) {
        if (!reply.toObject().value("success").toBool())
            return false;
    }
    return true;
}

// A failed or late swaymsg gives an empty list, the same as a desktop without windows, so callers
// that need certainty poll.
std::vector<SwayWindow> SwaySession::windows()
{
    const auto [status, out] = run({"swaymsg", "-r", "-t", "get_tree"});
    std::vector<SwayWindow> found;
    if (status && *status == 0)
        collectWindows(parseJson(out).object(), {}, {}, found);
    return found;
}

std::optional<SwayWindow> SwaySession::window(const std::string& title)
{
    for (auto& w : windows()) {
        if (w.title == title)
            return w;
    }
    return std::nullopt;
}

// None when no window has the focus, for example on an empty workspace.
std::optional<SwayWindow> SwaySession::focused()
{
    for (auto& w : windows()) {
        if (w.focused)
            return w;
    }
    return std::nullopt;
}

std::string SwaySession::focusedWorkspace()
{
    // A reply that is not a JSON array leaves the loop nothing to visit, and the result is an
    // empty string.
    const auto [status, out] = run({"swaymsg", "-r", "-t", "get_workspaces"});
    for (const auto& ws : parseJson(out).array()) {
        if (ws.toObject().value("focused").toBool())
            return ws.toObject().value("name").toString().toStdString();
    }
    return {};
}

bool SwaySession::focus(std::int64_t id)
{
    return command("[con_id=" + std::to_string(id) + "] focus");
}

bool SwaySession::moveToWorkspace(std::int64_t id, const std::string& workspace)
{
    return command("[con_id=" + std::to_string(id) + "] move container to workspace " + workspace);
}

bool SwaySession::moveToScratchpad(std::int64_t id)
{
    return command("[con_id=" + std::to_string(id) + "] move scratchpad");
}

bool SwaySession::waitForFocus(const std::string& title, std::chrono::milliseconds timeout)
{
    return waitFor(
        [&] {
            // Each poll reads a fresh tree, since the focus changes in sway on its own time.
            const auto w = focused();
            return w && w->title == title;
        },
        timeout);
}

// Each wtype is a new virtual keyboard, and a client that has the focus
// misses the first key after the keyboard's key map changes: a Shift tap
// goes first, so no key that matters is the first.
bool SwaySession::keys(const std::vector<std::string>& wtypeArgs)
{
    std::vector<std::string> argv = {"wtype", "-M", "shift", "-m", "shift"};
    argv.insert(argv.end(), wtypeArgs.begin(), wtypeArgs.end());
    const auto [status, out] = run(argv);
    // Success means wtype has sent the keys, not that the client has handled them; tests wait for
    // the effect with waitFor().
    return status && *status == 0;
}

KeyHold SwaySession::hold(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    // wtype reads text to type from its input at "-": it waits there until
    // the input ends, with the keys before it still held.
    static int counter = 0;
    const std::string fifo = runtimeDir_ + "/hold-" + std::to_string(++counter) + ".fifo";
    if (mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    // The test made the FIFO with mode 0600, so for a root run it must change hands before the
    // session's user can open it.
    giveToSessionUser(fifo);
    // Read and write: opening never waits for wtype, and closing it is the
    // only writer going away.
    const int gate = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    if (gate < 0)
        throw std::runtime_error("cannot open " + fifo);
    // The shell opens the FIFO as wtype's input, then exec puts wtype in its place, so the Process
    // watches wtype and gets its exit status. With before {"-k", "a"} and after {"-k", "b"},
    // wtype's arguments are `-M shift -m shift -k a - -k b`.
    std::vector<std::string> argv = {"sh", "-c", "exec wtype \"$@\" < \"$0\"", fifo, "-M", "shift", "-m", "shift"};
    argv.insert(argv.end(), before.begin(), before.end());
    argv.push_back("-");
    argv.insert(argv.end(), after.begin(), after.end());
    // The KeyHold owns the gate from here on: closing it is what lets wtype go on.
    return KeyHold(spawn(argv), gate);
}

std::optional<QImage> SwaySession::screenshot()
{
    // PPM: nothing to compress, so the shot is quick.
    const std::string file = path("screenshot-" + std::to_string(++logCounter_) + ".ppm");
    const auto [status, out] = run({"grim", "-t", "ppm", file});
    if (!status || *status != 0)
        return std::nullopt;
    // QImage reads the whole file into memory here, so the file can go right after. A file it
    // cannot read gives a null image, returned as none.
    QImage image(QString::fromStdString(file));
    std::error_code ec;
    fs::remove(file, ec);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace e2e::wayland
