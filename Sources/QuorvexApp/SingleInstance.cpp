// The local socket that makes a second start reach the running instance.
#include "Sources/QuorvexApp/SingleInstance.h"

#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int timeoutMs = 1000;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    // Only the same user may talk to us: the request opens a window, nothing more.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Requests are one short line; anything else is ignored.
                const QByteArray line = socket->readLine(64).trimmed();
                if (line == "settings")
                    emit settingsRequested();
                socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::serverName()
{
    QString display = qEnvironmentVariable("DISPLAY", QStringLiteral(":0"));
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("quorvex-%1-%2").arg(getuid()).arg(display);
}

bool SingleInstance::forward(const QString& request)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request.toUtf8() + "\n");
    socket.flush();
    socket.waitForReadyRead(timeoutMs);
    return socket.readLine(8).trimmed() == "ok";
}

bool SingleInstance::listen()
{
    // Binding with access options renames a fresh socket over the name, so a
    // running instance would be silently replaced: ask it first.
    if (forward(QStringLiteral("ping")))
        return false;
    // Whatever is left under the name answers nobody: a crashed instance's.
    QLocalServer::removeServer(serverName());
    return server_.listen(serverName());
}
