// Where one user's Quorvex on one display can be found: a lock held for the
// life of the process and a socket beside it, in a directory only the user
// can write.
#include "Sources/QuorvexApp/InstanceChannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace instance {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps one instance per directory and display by means of a file lock, and lets later starts pass
// a request to the holder over a Unix socket. The lock decides who owns the name; the socket only
// carries requests, so claim takes the lock before listen touches the socket. A start that finds
// the lock taken can use forward, which connects, checks the peer's user, sends one line and waits
// for one line back. The descriptors and the socket's identity recorded on the way let release
// remove only this process's files.
std::string cause(int error)
{
    return std::strerror(error);
}

// A relative value counts as unset, since it would name a different place in each working
// directory.
std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// Device and inode together identify a file; an inode number alone may repeat on another
// filesystem.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// Opens the directory once and checks the owner and mode through that descriptor, so every test is
// about the same directory even if the path is changed meanwhile.
bool isPrivateDirectory(const std::string& path, bool create, std::string& problem)
{
    if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot make " + path + ": " + cause(errno);
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW and O_DIRECTORY make open fail with one of these two errors for a link or a
        // plain file.
        problem = path + (error == ELOOP || error == ENOTDIR ? " is not a directory of its own (a link or a file)"
                                                             : ": " + cause(error));
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        problem = path + ": " + cause(errno);
    } else if (st.st_uid != geteuid()) {
        problem = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        // Any group or other bit counts: 0755 & 077 is 055, so the directory is tightened or
        // turned down, while 0700 & 077 is 0 and passes.
        ok = false;
    } else if ((st.st_mode & 077) != 0 && !(create && fchmod(fd, 0700) == 0)) {
        problem = path + " is open to other users";
        ok = false;
    }
    close(fd);
    return ok;
}

std::string channelDirectory(std::string& problem)
{
    std::string why;
    const std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
    // Not created or tightened here: the runtime directory belongs to the session, and an unfit
    // one is just passed over.
    if (!runtime.empty() && isPrivateDirectory(runtime, false, why))
        return runtime;
    std::string tmp = absoluteEnv("TMPDIR");
    if (tmp.empty())
        tmp = "/tmp";
    const std::string name = "quorvex-" + std::to_string(geteuid());
    const std::string shared = tmp + "/" + name;
    std::string sharedWhy;
    if (isPrivateDirectory(shared, true, sharedWhy))
        return shared;
    // Someone else got there first: the home is the user's own.
    std::string cache = absoluteEnv("XDG_CACHE_HOME");
    if (cache.empty() && !absoluteEnv("HOME").empty()) {
        cache = absoluteEnv("HOME") + "/.cache";
        // The result is ignored: the directory usually exists, and a real failure shows up when
        // the subdirectory is made.
        mkdir(cache.c_str(), 0700);
    }
    std::string cacheWhy = "no home";
    if (!cache.empty() && isPrivateDirectory(cache + "/" + name, true, cacheWhy))
        return cache + "/" + name;
    problem = "no private directory for its channel (" + sharedWhy + "; " + cacheWhy + ")";
    return {};
}

// The two paths are built from directory_, so it must stay declared before them in the class.
InstanceChannel::InstanceChannel(std::string directory, const std::string& display)
    : directory_(std::move(directory)),
      socketPath_(directory_ + "/quorvex-" + display + ".socket"),
      lockPath_(directory_ + "/quorvex-" + display + ".lock")
{
}

InstanceChannel::~InstanceChannel()
{
    release();
}

InstanceChannel::Claim InstanceChannel::claim()
{
    // A holder that is quitting removes the lock file while we open it; the
    // lock we get must be on the file that is still there.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // O_NOFOLLOW refuses a link under the name, and O_CLOEXEC keeps a started program from
        // inheriting the descriptor and with it the lock.
        const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            const int error = errno;
            // A link, a socket or a pipe under the name: no lock of ours.
            struct stat st {};
            // A directory is left out because unlink cannot remove it; that case ends as a failure
            // with open's own error.
            if (lstat(lockPath_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)
                && unlink(lockPath_.c_str()) == 0)
                continue;
            error_ = "cannot open " + lockPath_ + ": " + cause(error);
            return Claim::failed;
        }
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid()) {
            // Not a lock of ours: nothing of ours can be behind it.
            close(fd);
            if (unlink(lockPath_.c_str()) != 0) {
                error_ = "cannot remove " + lockPath_ + ": " + cause(errno);
                return Claim::failed;
            }
            continue;
        }
        // LOCK_NB makes a held lock an immediate answer, not a wait for the holder to quit.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                return Claim::running;
            error_ = "cannot lock " + lockPath_ + ": " + cause(error);
            return Claim::failed;
        }
        struct stat there {};
        // Say A quits and unlinks the file after B opened it: B's lock is then on a file without a
        // name, and C could create and lock a new one, leaving two owners. Comparing the opened
        // file with the named one makes B try again.
        if (lstat(lockPath_.c_str(), &there) != 0 || !sameFile(opened, there)) {
            close(fd);
            continue;
        }
        // The descriptor stays open for as long as the claim lasts, since closing it gives up the
        // lock.
        lockFd_ = fd;
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
            // Only the pid in a complaint of a later start is lost.
        }
        // When listen fails the lock is still held, until release or the destructor lets it go.
        return listen() ? Claim::owner : Claim::failed;
    }
    error_ = lockPath_ + " keeps changing under us";
    return Claim::failed;
}

// Call it only with the lock held, because it removes whatever socket is under the name.
bool InstanceChannel::listen()
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Equal length is refused as well, as the terminating zero needs a byte of sun_path.
    if (socketPath_.size() >= sizeof(address.sun_path)) {
        error_ = "the socket path " + socketPath_ + " is too long";
        return false;
    }
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    // We hold the lock, so whatever is under the name is a dead instance's.
    if (unlink(socketPath_.c_str()) != 0 && errno != ENOENT) {
        error_ = "cannot remove the stale " + socketPath_ + ": " + cause(errno);
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = "cannot make a socket: " + cause(errno);
        return false;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0) {
        error_ = "cannot listen on " + socketPath_ + ": " + cause(errno);
        close(fd);
        return false;
    }
    // Remembers which socket file is ours, so that release can tell it from one a later instance
    // bound under the same name.
    struct stat st {};
    if (lstat(socketPath_.c_str(), &st) == 0) {
        socketDev_ = st.st_dev;
        socketIno_ = st.st_ino;
    }
    listenFd_ = fd;
    return true;
}

bool InstanceChannel::running() const
{
    // Without O_CREAT a missing file simply means nobody is running, and O_NONBLOCK keeps a pipe
    // under the name from blocking the open.
    const int fd = open(lockPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The holder's lock is exclusive: even a shared one is refused then.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

pid_t InstanceChannel::lockHolder() const
{
    const int fd = open(lockPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    // At most 23 bytes are read, so the zeroed buffer stays terminated for atoi; text that is not
    // a number gives 0.
    char text[24] = {};
    const ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    return got > 0 ? static_cast<pid_t>(std::atoi(text)) : 0;
}

InstanceChannel::Reply InstanceChannel::forward(const std::string& request, std::chrono::milliseconds bound,
                                                pid_t& pid, std::string* refusal) const
{
    // One deadline covers both connecting and waiting for the answer, so time spent on retries is
    // taken from the wait.
    const auto deadline = Clock::now() + bound;
    pid = lockHolder();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socketPath_.size() >= sizeof(address.sun_path))
        return Reply::noAnswer;
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);

    // The holder may be between taking the lock and listening.
    int fd = -1;
    while (true) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return Reply::noAnswer;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            break;
        close(fd);
        // Checked after the attempt, so even a bound of zero tries to connect once.
        if (Clock::now() >= deadline)
            return Reply::noAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    ucred peer {};
    socklen_t size = sizeof(peer);
    // The kernel supplies these credentials, so the peer cannot choose them. The check comes
    // before the request is sent.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(fd);
        return Reply::notOurs;
    }
    // The connected peer's pid replaces the one read from the lock file, which may be absent or
    // out of date.
    pid = peer.pid;

    const std::string line = request + "\n";
    // MSG_NOSIGNAL turns a peer that has hung up into an error instead of a SIGPIPE that would end
    // this process. A partial send counts as no answer.
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        close(fd);
        return Reply::noAnswer;
    }
    std::string answer;
    // An answer is one short line.
    while (answer.find('\n') == std::string::npos && answer.size() < 4096) {
        // Rounded down to whole milliseconds, so less than one left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd waiting {fd, POLLIN, 0};
        if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) <= 0)
            break;
        char chunk[256];
        const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
        if (got <= 0)
            break;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    if (answer.rfind("ok\n", 0) == 0)
        return Reply::taken;
    const std::string refused = "refused ";
    const auto end = answer.find('\n');
    // The newline is required: a refusal cut off by the deadline counts as no answer, not as a
    // shortened reason.
    if (answer.rfind(refused, 0) == 0 && end != std::string::npos) {
        if (refusal)
            *refusal = answer.substr(refused.size(), end - refused.size());
        return Reply::refused;
    }
    return Reply::noAnswer;
}

void InstanceChannel::release()
{
    // Only what is still ours: the name may hold another instance's by now.
    struct stat st {};
    if (listenFd_ >= 0) {
        if (lstat(socketPath_.c_str(), &st) == 0 && st.st_dev == socketDev_ && st.st_ino == socketIno_)
            unlink(socketPath_.c_str());
        close(listenFd_);
        listenFd_ = -1;
    }
    if (lockFd_ >= 0) {
        struct stat held {};
        // The name is removed while the lock is still held. Closing first would let another
        // process lock this same file and then lose its name to our unlink.
        if (fstat(lockFd_, &held) == 0 && lstat(lockPath_.c_str(), &st) == 0 && sameFile(held, st))
            unlink(lockPath_.c_str());
        close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace instance
