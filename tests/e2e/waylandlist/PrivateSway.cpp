// A headless sway per test, run as nobody when the tests run as root.
#include "PrivateSway.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Brings up a headless sway in a temporary folder and lets a test start clients in it and question
// it through swaymsg. The constructor looks for the programs, makes the folders and the
// configuration, starts sway and waits until both its sockets appear; a failed check on the way
// leaves its reason in problem_. start() gives sway and its clients the same user and the bare
// environment of environment(), while message() runs swaymsg as the test itself. The destructor
// ends the clients, then sway, and removes the folder last.
extern char** environ;

namespace waylandlist {

namespace {

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    QStringList dirs = QString::fromLocal8Bit(path ? path : "/usr/bin:/bin").split(':');
    for (const QString& d : dirs) {
        if (::access((d + "/" + program).toLocal8Bit().constData(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace

// The condition is tested before the clock, so it is tried at least once even with a zero timeout,
// and once more after the last sleep. The sleep is needed because processEvents returns early when
// nothing is pending.
bool PrivateSway::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

PrivateSway::PrivateSway()
{
    for (const char* program : {"sway", "foot", "swaymsg"}) {
        if (!onPath(program)) {
            problem_ = std::string(program) + " is not installed";
            return;
        }
    }
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/quorvex-sway-XXXXXX";
    if (!::mkdtemp(pattern)) {
        problem_ = "no temporary folder";
        return;
    }
    // mkdtemp makes the folder 0700; it is opened to 0755 so that nobody can reach the
    // configuration and the runtime folder inside.
    dir_ = pattern;
    ::chmod(dir_.c_str(), 0755);
    runtime_ = dir_ + "/run";
    ::mkdir(runtime_.c_str(), 0700);
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            problem_ = "cannot give the runtime folder to nobody";
            return;
        }
    }
    const std::string config = dir_ + "/config";
    std::ofstream(config) << "output HEADLESS-1 resolution 1280x800\n"
                             "default_border none\n";
    ::chmod(config.c_str(), 0644);
    sway_ = start({"sway", "-c", config}, "sway.log");
    // QDir::System is what makes entryList show sockets. Of "wayland-1" and "wayland-1.lock" only
    // the first is a socket to connect to.
    const bool up = waitFor([&] {
        for (const QString& name : QDir(QString::fromStdString(runtime_)).entryList(QDir::System | QDir::Files)) {
            if (name.startsWith("wayland-") && !name.endsWith(".lock"))
                socket_ = runtime_ + "/" + name.toStdString();
            if (name.startsWith("sway-ipc."))
                swaySocket_ = runtime_ + "/" + name.toStdString();
        }
        return !socket_.empty() && !swaySocket_.empty();
    });
    if (!up)
        problem_ = "sway did not start (see " + dir_ + "/sway.log)";
}

PrivateSway::~PrivateSway()
{
    for (pid_t pid : children_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    kill();
    if (!dir_.empty())
        QDir(QString::fromStdString(dir_)).removeRecursively();
}

void PrivateSway::kill()
{
    // The guard matters: with -1, ::kill would signal every process the user may signal.
    if (sway_ > 0) {
        ::kill(sway_, SIGKILL);
        ::waitpid(sway_, nullptr, 0);
        // Forgetting the pid makes a second call, such as the destructor's, do nothing instead of
        // hitting a reused pid.
        sway_ = -1;
    }
}

std::vector<std::string> PrivateSway::environment() const
{
    std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + runtime_,
                                 "XDG_RUNTIME_DIR=" + runtime_, "WLR_BACKENDS=headless",
                                 "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "LANG=C.UTF-8"};
    // Still empty while sway itself is started, so only later clients get it.
    if (!socket_.empty())
        env.push_back("WAYLAND_DISPLAY=" + socket_);
    return env;
}

pid_t PrivateSway::start(const std::vector<std::string>& argv, const std::string& logName)
{
    std::vector<std::string> full;
    if (::geteuid() == 0)
        // Killed with the test, also when the test itself crashes.
        full = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig", "KILL"};
    full.push_back("env");
    full.push_back("-i");
    for (const std::string& e : environment())
        full.push_back(e);
    // setpriv and env each exec the next program in place, so the pid returned is in the end that
    // of argv's program.
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    // The pointers lead into the strings of `full`, which must not change from here until the
    // spawn.
    for (std::string& a : full)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = dir_ + "/" + logName;
    // Appending lets all clients share one log. Output is opened first because the next action
    // copies it to the error stream.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // Success means only that the first program was launched; a program env cannot find shows up
    // as an early exit.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t PrivateSway::spawn(const std::vector<std::string>& argv)
{
    const pid_t pid = start(argv, "clients.log");
    // A failed start is kept out, as the destructor passes each entry to ::kill.
    if (pid > 0)
        children_.push_back(pid);
    return pid;
}

QByteArray PrivateSway::message(const std::vector<std::string>& args)
{
    QProcess p;
    QStringList list{"-s", QString::fromStdString(swaySocket_)};
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    p.start("swaymsg", list);
    // Also false when swaymsg could not be started, so that case gives an empty answer too.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

QJsonObject PrivateSway::tree()
{
    // An empty answer parses to an empty object, which callers see as a tree without windows.
    return QJsonDocument::fromJson(message({"-t", "get_tree", "-r"})).object();
}

std::string PrivateSway::focusedTitle()
{
    std::function<std::string(const QJsonObject&)> walk = [&](const QJsonObject& node) -> std::string {
        // A focused workspace has no app_id, so this picks out windows.
        if (node.value("focused").toBool() && node.contains("app_id"))
            return node.value("name").toString().toStdString();
        for (const char* key : {"nodes", "floating_nodes"}) {
            for (const QJsonValue& child : node.value(key).toArray()) {
                const std::string found = walk(child.toObject());
                if (!found.empty())
                    return found;
            }
        }
        return {};
    };
    return walk(tree());
}

} // namespace waylandlist
