// The fake sway's thread and its socket pair.
#include "FakeSway.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace fake {

using platform::wayland::sway::encodeFrame;
using platform::wayland::sway::FrameReader;

// Plays the server on one end of a Unix socket pair while the test owns the other. The thread
// started here cuts incoming bytes into requests, records each one under mutex_ and then answers
// it through the same write() that the test's events use, where writeMutex_ keeps frames from
// mixing. Destruction has to shut the socket down first to end the blocking read, then join, and
// close the descriptors last.
FakeSway::FakeSway(Answer answer) : answer_(std::move(answer))
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        ours_ = pair[0];
        theirs_ = pair[1];
    }
    thread_ = std::thread([this] { serve(); });
}

FakeSway::~FakeSway()
{
    vanish();
    if (thread_.joinable())
        thread_.join();
    if (ours_ >= 0)
        ::close(ours_);
    if (theirs_ >= 0)
        ::close(theirs_);
}

int FakeSway::takeClientEnd()
{
    const int fd = theirs_;
    // Ownership passes to the caller: the destructor no longer closes this end, and a second call
    // returns -1.
    theirs_ = -1;
    return fd;
}

void FakeSway::serve()
{
    FrameReader reader;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(ours_, buffer, sizeof(buffer));
        if (got <= 0)
            return;
        reader.append(buffer, static_cast<std::size_t>(got));
        while (auto request = reader.next()) {
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(*request);
            }
            arrived_.notify_all();
            // Called with neither mutex held, so an answer may itself call sendEvent or sendRaw,
            // and those bytes go out ahead of the reply.
            if (const auto reply = answer_(*request))
                write(encodeFrame(request->type, *reply));
        }
    }
}

void FakeSway::write(const QByteArray& bytes)
{
    std::lock_guard lock(writeMutex_);
    if (gone_)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may accept only part of a frame, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(ours_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

void FakeSway::sendEvent(std::uint32_t type, const QByteArray& payload)
{
    write(encodeFrame(type, payload));
}

void FakeSway::sendRaw(const QByteArray& bytes)
{
    write(bytes);
}

void FakeSway::vanish()
{
    std::lock_guard lock(writeMutex_);
    // Shutting down rather than closing wakes the serving thread's read and keeps the descriptor
    // number from being reused while that thread still holds it.
    if (gone_.exchange(true))
        return;
    ::shutdown(ours_, SHUT_RDWR);
}

std::vector<IpcMessage> FakeSway::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeSway::waitForRequests(std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

bool processUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace fake
