// Starting, using and ending the private headless sway.
#include "PrivateSway.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e::sway {

namespace {

// Decides by effective uid both whether the runtime directory is handed to nobody and whether
// session commands get the setpriv prefix, so the two always agree.
bool isRoot()
{
    return ::geteuid() == 0;
}

// Returns the child's pid at once. A program that cannot be executed shows up only later, as exit
// status 127.
pid_t spawnWithOutput(const std::vector<std::string>& argv, const std::string& outputPath)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The descriptor dup2 makes does not inherit O_CLOEXEC, so 1 and 2 survive the exec while
        // `out` itself closes.
        const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0)
            ::dup2(null, 0);
        ::setpgid(0, 0);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// The first entry of `dir` that starts with `prefix` and is not a lock file.
std::string findEntry(const std::string& dir, const std::string& prefix)
{
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            // A display socket such as wayland-1 has a wayland-1.lock beside it, which must not be
            // taken for the socket.
            if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos)
                found = name;
        }
        ::closedir(d);
    }
    // Empty when the directory cannot be opened or nothing matches; the constructor polls on that.
    return found;
}

} // namespace

PrivateSway::PrivateSway(const std::string& config)
{
    // A writable array, because mkdtemp puts the generated name into it.
    char pattern[] = "/tmp/quorvex-sway-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // mkdtemp creates the directory with mode 0700. Opening it to 0755 lets nobody pass through to
    // the configuration and to `runtime`, which stays 0700 for its owner.
    runtime_ = dir_ + "/runtime";
    ::mkdir(runtime_.c_str(), 0700);
    ::chmod(dir_.c_str(), 0755);
    if (isRoot()) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot give the runtime directory to nobody");
    }
    const std::string configPath = dir_ + "/config";
    // The temporary stream closes at the end of the statement, so the text is on disk before sway
    // starts.
    std::ofstream(configPath) << config;
    ::chmod(configPath.c_str(), 0644);

    std::vector<std::string> argv = sessionPrefix();
    for (const char* a : {"env", "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"})
        argv.emplace_back(a);
    argv.insert(argv.end(), {"sway", "-c", configPath});
    sway_ = Process(spawnWithOutput(argv, dir_ + "/sway.log"), dir_ + "/sway.log");
    // sway starts its IPC once its outputs are up; CI is slow, so be generous.
    const bool up = XSession::waitFor([&] { return !findEntry(runtime_, "sway-ipc.").empty() || !sway_.running(); },
                                      std::chrono::seconds(30));
    // The wait also ends when sway exits, so `up` alone does not prove there is a socket.
    if (!up || findEntry(runtime_, "sway-ipc.").empty())
        throw std::runtime_error("sway did not start: " + sway_.output());
    socket_ = runtime_ + "/" + findEntry(runtime_, "sway-ipc.");
    waylandDisplay_ = findEntry(runtime_, "wayland-");
    // Answering on the socket is what the tests rely on.
    const bool answers = XSession::waitFor([&] { return swaymsg({"-t", "get_version"}).first == 0; },
                                           std::chrono::seconds(30));
    if (!answers)
        throw std::runtime_error("sway does not answer on " + socket_);
}

PrivateSway::~PrivateSway()
{
    // sway is ended before its directory is removed, so that it no longer uses the files there.
    if (sway_.running()) {
        sway_.kill(SIGTERM);
        if (!sway_.wait(std::chrono::seconds(20)))
            sway_.kill(SIGKILL);
        sway_.wait(std::chrono::seconds(20));
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> PrivateSway::sessionPrefix() const
{
    std::vector<std::string> prefix;
    if (isRoot())
        prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    // `env -i` drops the test's own environment. The list ends in assignments, so callers can
    // append more "NAME=value" items before the program.
    prefix.insert(prefix.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + runtime_,
                                 "XDG_RUNTIME_DIR=" + runtime_});
    return prefix;
}

Process PrivateSway::start(const std::vector<std::string>& argv, bool asSessionUser)
{
    std::vector<std::string> full;
    if (asSessionUser) {
        full = sessionPrefix();
        full.push_back("WAYLAND_DISPLAY=" + waylandDisplay_);
        full.push_back("SWAYSOCK=" + socket_);
    }
    full.insert(full.end(), argv.begin(), argv.end());
    // Numbered from out-1.log, since opening truncates and a shared name would lose earlier
    // output.
    const std::string out = dir_ + "/out-" + std::to_string(++outputs_) + ".log";
    return Process(spawnWithOutput(full, out), out);
}

std::pair<std::optional<int>, std::string> PrivateSway::run(const std::vector<std::string>& argv, bool asSessionUser,
                                                            std::chrono::milliseconds bound)
{
    Process p = start(argv, asSessionUser);
    // On timeout the status stays empty, and what was written until the kill is still returned.
    const auto status = p.wait(bound);
    if (!status)
        p.kill(SIGKILL);
    return {status, p.output()};
}

std::pair<std::optional<int>, std::string> PrivateSway::swaymsg(const std::vector<std::string>& args)
{
    // Runs outside the session, without SWAYSOCK being set here, so the socket is named
    // explicitly; `socket_` must be filled in first.
    std::vector<std::string> argv{"swaymsg", "-s", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, false);
}

} // namespace e2e::sway
