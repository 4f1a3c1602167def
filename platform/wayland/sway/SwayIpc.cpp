// sway's IPC socket on Qt's loop: non-blocking reads and writes, replies
// matched to requests in order, events passed on.
#include "platform/wayland/sway/SwayIpc.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::wayland::sway {

namespace {

// Carries requests and events over one non-blocking socket. Requests join pending_ and outbox_
// together, and because answers come back in request order, route() matches each one to the oldest
// pending entry. Everything bound for a callback passes through deliveries_, which deliverQueued()
// empties from the loop. call() instead polls the socket itself until its own answer or the
// deadline comes. When a read or write fails, lose() closes the socket and turns the waiting
// handlers into empty deliveries, and its caller must then deliver or schedule them.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    // The cast drops fractions, so one is added to keep poll from waking early: 1.7 ms becomes 1
    // and is returned as 2. Less than a whole millisecond counts as expired.
    return left <= 0 ? 0 : static_cast<int>(left + 1);
}

// Whether `fd` became ready for `events` before the deadline.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const int left = millisecondsLeft(deadline);
        if (left == 0)
            return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready >= 0 || errno != EINTR)
            // An error shows in the read or write that follows.
            return ready != 0;
    }
}

} // namespace

std::string SwayIpc::socketPath()
{
    const char* path = std::getenv("SWAYSOCK");
    return path ? std::string(path) : std::string();
}

std::unique_ptr<SwayIpc> SwayIpc::connectTo(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    if (path.empty()) {
        error = "SWAYSOCK is not set";
        return nullptr;
    }
    // The equal case is refused too, because the terminating zero, already there from the zeroed
    // address, needs one byte.
    if (path.size() >= sizeof(address.sun_path)) {
        error = "the path in SWAYSOCK is too long";
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // A local socket connects at once or not at all; a full backlog counts
    // as not answering rather than something to wait for.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // The error text is built before close(), which may change errno.
        error = std::string("sway's socket does not answer (") + std::strerror(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    error.clear();
    return std::make_unique<SwayIpc>(fd);
}

SwayIpc::SwayIpc(int fd) : fd_(fd)
{
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    // A socket with room to send is always ready for writing, so this stays off unless writeOut()
    // leaves bytes behind; otherwise the loop would spin.
    writeNotifier_->setEnabled(false);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, readNotifier_.get(), [this] { onReadable(); });
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, writeNotifier_.get(), [this] { onWritable(); });
}

SwayIpc::~SwayIpc()
{
    // The notifiers go before the descriptor they watch is closed. A delivery queued on
    // readNotifier_ goes with it, so handlers still waiting are never run.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<IpcMessage> SwayIpc::call(std::uint32_t type, const QByteArray& payload, std::chrono::milliseconds bound)
{
    if (!connected())
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    Pending mine;
    mine.synchronous = true;
    // The entry takes its place in the queue in the same order as its frame in outbox_; route()
    // relies on the two orders agreeing.
    pending_.push_back(std::move(mine));
    outbox_.append(encodeFrame(type, payload));

    std::optional<IpcMessage> answer;
    bool alive = writeOut(deadline, true);
    for (;;) {
        // Complete frames are used up before polling, since bytes already read into reader_ would
        // not make the socket readable again. This also finds an answer that arrived just before
        // the connection closed.
        while (!answer) {
            auto message = reader_.next();
            if (!message)
                break;
            route(std::move(*message), &answer);
        }
        alive = alive && !reader_.broken();
        if (answer || !alive || !waitFor(fd_, POLLIN, deadline))
            break;
        alive = readAvailable();
    }
    if (!answer) {
        // The answer may still come; it must not be taken for the next one's.
        for (Pending& p : pending_) {
            // route() only queues callbacks, so calls cannot nest: any other synchronous entry
            // here was given up earlier, and marking it again changes nothing.
            if (p.synchronous)
                p.abandoned = true;
        }
    }
    if (!alive)
        lose();
    // Callbacks must not run inside call(), so they are left to the loop. A lost connection
    // schedules a run even with nothing queued, because deliverQueued() also reports the loss.
    if (!deliveries_.empty() || !alive)
        scheduleDelivery();
    return answer;
}

void SwayIpc::send(std::uint32_t type, const QByteArray& payload, ReplyHandler reply)
{
    if (!connected()) {
        // Even an immediate failure goes through the queue, so `reply` never runs before send()
        // returns.
        deliveries_.push_back({std::nullopt, std::move(reply), false});
        scheduleDelivery();
        return;
    }
    pending_.push_back({std::move(reply), false, false});
    outbox_.append(encodeFrame(type, payload));
    if (!writeOut(std::chrono::steady_clock::now(), false)) {
        lose();
        scheduleDelivery();
    }
}

bool SwayIpc::writeOut(std::chrono::steady_clock::time_point deadline, bool wait)
{
    while (!outbox_.isEmpty()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error here instead of a SIGPIPE that
        // would end the process.
        const ssize_t sent = ::send(fd_, outbox_.constData(), static_cast<std::size_t>(outbox_.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            // A stream socket may take only part of the data: if 60 of 100 bytes go out, the other
            // 40 stay at the front for the next round.
            outbox_.remove(0, sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait && waitFor(fd_, POLLOUT, deadline))
                continue;
            // The rest goes out from the loop; a bounded call gives up.
            writeNotifier_->setEnabled(true);
            // True means the connection still stands, not that outbox_ is empty.
            return true;
        }
        return false;
    }
    writeNotifier_->setEnabled(false);
    return true;
}

bool SwayIpc::readAvailable()
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (got > 0) {
            if (!reader_.append(buffer, static_cast<std::size_t>(got)))
                return false;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means the peer closed, which ends the connection; only an emptied socket
        // returns true. Bytes read before the end stay in reader_, so callers route them before
        // calling lose().
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void SwayIpc::route(IpcMessage message, std::optional<IpcMessage>* waited)
{
    if (ipc::isEvent(message.type)) {
        deliveries_.push_back({std::move(message), {}, true});
        return;
    }
    // An answer nobody asked for is dropped, not matched to a later request.
    if (pending_.empty())
        return;
    // Any non-event uses up the oldest entry, even one whose call() gave up. Without that, a late
    // answer would go to the next request.
    Pending front = std::move(pending_.front());
    pending_.pop_front();
    if (front.synchronous) {
        if (!front.abandoned && waited)
            *waited = std::move(message);
        return;
    }
    deliveries_.push_back({std::move(message), std::move(front.handler), false});
}

void SwayIpc::onReadable()
{
    if (!connected())
        return;
    // The result is only acted on after routing, because lose() clears pending_ and would fail
    // requests whose answers have already been read.
    const bool alive = readAvailable();
    while (auto message = reader_.next())
        route(std::move(*message), nullptr);
    // Garbage found behind the last good message ends it here too.
    if (!alive || reader_.broken())
        lose();
    deliverQueued();
}

void SwayIpc::onWritable()
{
    if (!connected())
        return;
    if (!writeOut(std::chrono::steady_clock::now(), false)) {
        lose();
        deliverQueued();
    }
}

void SwayIpc::scheduleDelivery()
{
    if (deliveryScheduled_)
        return;
    deliveryScheduled_ = true;
    auto self = liveness_.weak(this);
    // readNotifier_ serves as the context because it outlives lose() and dies with this object,
    // taking the queued run with it.
    QMetaObject::invokeMethod(
        readNotifier_.get(),
        [self] {
            if (auto* ipc = self.lock()) {
                ipc->deliveryScheduled_ = false;
                ipc->deliverQueued();
            }
        },
        Qt::QueuedConnection);
}

void SwayIpc::deliverQueued()
{
    auto self = liveness_.weak(this);
    while (!deliveries_.empty()) {
        // Taken off the queue before its handler runs, since the handler may call send() or call()
        // and add to deliveries_.
        Delivery d = std::move(deliveries_.front());
        deliveries_.pop_front();
        if (d.event) {
            if (onEvent && d.message)
                onEvent(*d.message);
        } else if (d.handler) {
            d.handler(std::move(d.message));
        }
        // A handler may destroy this object, so no member is touched until this check passes.
        if (!self.lock())
            return;
    }
    if (!connected() && !lostReported_) {
        // Set before the callback so that the loss is reported once, and only after the queue,
        // failed replies included, has been emptied.
        lostReported_ = true;
        if (onLost)
            onLost();
    }
}

void SwayIpc::lose()
{
    if (!connected())
        return;
    // Kept, disabled, until we go: this may run inside their own signal.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    ::close(fd_);
    // connected() tests this value, so a second lose() returns early and the descriptor is not
    // closed twice.
    fd_ = -1;
    outbox_.clear();
    for (Pending& p : pending_) {
        if (!p.synchronous && p.handler)
            deliveries_.push_back({std::nullopt, std::move(p.handler), false});
    }
    pending_.clear();
}

} // namespace platform::wayland::sway
