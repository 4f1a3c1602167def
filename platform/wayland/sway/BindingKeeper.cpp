// The keeper is `sh` with a few lines of script: no second binary to ship,
// and swaymsg comes with every sway.
#include "platform/wayland/sway/BindingKeeper.h"

#include "platform/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::wayland::sway {

namespace {

// The socket arrives on descriptor 3. The outer shell exits at once after
// starting the inner one in the background, so we reap it now and the
// keeper itself is never our zombie; a background job's standard input is
// /dev/null, hence the socket on a descriptor of its own. Only the last line
// counts: each replaces what came before.
constexpr const char* script = R"(exec </dev/null >/dev/null 2>&1
(
  trap '' HUP INT TERM QUIT PIPE
  undo=
  while IFS= read -r line; do undo=$line; done <&3
  [ -n "$undo" ] && exec swaymsg -s "$0" -- "$undo"
) 3<&3 &)";

constexpr int keeperFd = 3;

} // namespace

BindingKeeper::BindingKeeper(const std::string& socket)
{
    // A socket rather than a pipe: a write to a keeper that is gone must fail
    // quietly (MSG_NOSIGNAL) instead of raising SIGPIPE in Quorvex.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        platform::logLine(std::string("[Quorvex] Cannot start the keeper of the sway bindings: ") + std::strerror(errno));
        return;
    }
    // Out of the way of descriptor 3, so that dup2 below really duplicates.
    const int readEnd = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    close(fds[0]);
    if (readEnd < 0) {
        close(fds[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readEnd, keeperFd);
    // Nothing else of ours: a Wayland or IPC socket held by the keeper would
    // keep the compositor from seeing our end.
    posix_spawn_file_actions_addclosefrom_np(&actions, keeperFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ctrl+C in the terminal that started Quorvex reaches its process group,
    // not the keeper's.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    const char* argv[] = {"sh", "-c", script, socket.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(readEnd);
    if (spawned != 0) {
        close(fds[1]);
        platform::logLine(std::string("[Quorvex] Cannot start the keeper of the sway bindings: ")
                          + std::strerror(spawned));
        return;
    }
    // The outer shell only starts the keeper: a few milliseconds at start.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    channel_ = fds[1];
    // A keeper that died must not cost us a SIGPIPE, nor a full socket a wait.
    fcntl(channel_, F_SETFL, fcntl(channel_, F_GETFL) | O_NONBLOCK);
}

BindingKeeper::~BindingKeeper()
{
    if (channel_ >= 0)
        close(channel_);
}

void BindingKeeper::keep(const std::string& undoCommands)
{
    if (channel_ < 0 || undoCommands.find('\n') != std::string::npos)
        return;
    const std::string line = undoCommands + '\n';
    // A few dozen bytes now and then; the keeper reads them as they come, so
    // the socket never fills.
    const ssize_t written = send(channel_, line.data(), line.size(), MSG_NOSIGNAL);
    (void)written;
}

} // namespace platform::wayland::sway
