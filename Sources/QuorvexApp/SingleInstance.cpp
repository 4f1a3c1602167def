// The running instance's side of the channel: requests from this user's
// later starts.
#include "Sources/QuorvexApp/SingleInstance.h"

#include <QLocalSocket>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

// The descriptor stays the caller's and must remain open as long as this object watches it. It
// should be non-blocking, because acceptAll() calls accept4 until it fails.
SingleInstance::SingleInstance(int listenFd, QObject* parent)
    : QObject(parent), listenFd_(listenFd), notifier_(new QSocketNotifier(listenFd, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptAll);
}

void SingleInstance::acceptAll()
{
    // One activation may stand for several waiting connections, so the queue is emptied before
    // returning.
    while (true) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // Only the same user may talk to us: the request opens a window, nothing more.
        ucred peer {};
        socklen_t size = sizeof(peer);
        // The kernel supplies the peer's user id, so the client cannot choose it. If it cannot be
        // read, the connection is closed as well.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
            close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        // On success the socket owns fd and closes it; on failure fd is still ours to close.
        if (!socket->setSocketDescriptor(fd)) {
            close(fd);
            delete socket;
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A line may arrive in pieces, so wait for its newline, or for 64 bytes without one.
            if (!socket->canReadLine() && socket->bytesAvailable() < 64)
                return;
            // Requests are one short line; anything else is ignored.
            const QByteArray line = socket->readLine(64).trimmed();
            QByteArray answer = "ok\n";
            if (line == "settings") {
                emit settingsRequested();
            } else if (line == "next" || line == "previous") {
                const std::string refusal = triggerHandler_
                    ? triggerHandler_(line == "previous")
                    : std::string("Quorvex is running but takes no --next or --previous here.");
                // The answer is a single line, so newlines inside the refusal become spaces.
                if (!refusal.empty())
                    answer = "refused " + QByteArray::fromStdString(refusal).replace('\n', ' ') + "\n";
            }
            socket->write(answer);
            socket->flush();
            // Closes once pending data is written; the disconnected signal then deletes the
            // socket.
            socket->disconnectFromServer();
        });
    }
}
