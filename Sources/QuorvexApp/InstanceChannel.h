// Where one user's Quorvex on one display can be found: a lock held for the
// life of the process and a socket beside it, in a directory only the user
// can write.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace instance {

// The private directory for the channel: $XDG_RUNTIME_DIR when it is the
// user's and mode 0700; else ${TMPDIR:-/tmp}/quorvex-<uid>, made 0700; else
// (that one belongs to someone else or is a link) quorvex-<uid> in
// $XDG_CACHE_HOME or ~/.cache. Another user can put nothing in any of them.
// Empty, with `problem` set, when none can be had.
std::string channelDirectory(std::string& problem);

// Whether `path` is a real directory (not a link) of ours that no one else
// may enter; made when missing if `create`, tightened to 0700 when ours.
bool isPrivateDirectory(const std::string& path, bool create, std::string& problem);

class InstanceChannel {
public:
    // `display` as canonicalDisplay() gives it.
    InstanceChannel(std::string directory, const std::string& display);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    enum class Claim {
        owner,   // the lock is ours and listenFd() accepts requests
        running, // another live process holds the lock
        failed,  // error() says why
    };
    // Takes the lock; with it, any socket left under the name is a dead
    // instance's and is replaced by ours.
    Claim claim();
    int listenFd() const { return listenFd_; }
    // Whether a live process holds the lock now; takes nothing, makes nothing.
    bool running() const;
    const std::string& error() const { return error_; }

    enum class Reply {
        taken,      // the running instance answered
        noAnswer,   // it holds the lock but did not answer in time
        notOurs,    // what answered is not a process of this user
        refused,    // it answered that it cannot act on the request
    };
    // Hands one line to the running instance; `pid` is the holder's, when
    // known; `refusal`, when given, gets the reason of a refused request.
    Reply forward(const std::string& request, std::chrono::milliseconds bound, pid_t& pid,
                  std::string* refusal = nullptr) const;

    // Removes the socket and the lock if they are still the ones this
    // process made, and lets go of the lock. Safe to call more than once.
    void release();

    const std::string& socketPath() const { return socketPath_; }
    const std::string& lockPath() const { return lockPath_; }

private:
    bool listen();
    pid_t lockHolder() const;

    std::string directory_;
    std::string socketPath_;
    std::string lockPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    dev_t socketDev_ = 0;
    ino_t socketIno_ = 0;
    std::string error_;
};

} // namespace instance
