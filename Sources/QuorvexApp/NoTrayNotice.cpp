// The check after a grace period, and the notification sent only to a
// notification service that is already there.
#include "Sources/QuorvexApp/NoTrayNotice.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <thread>

namespace notraynotice {

namespace {
// "disabled:" is what Quorvex sets for itself where no bus runs.
bool isBus(const QString& address)
{
    return !address.isEmpty() && address != QLatin1String("disabled:");
}
} // namespace

QString message()
{
    return QStringLiteral("Quorvex is running, but this desktop has no system tray for its icon. "
                          "Open its settings with: quorvex --settings");
}

bool notify(const QString& busAddress)
{
    if (!isBus(busAddress))
        return false;
    const QString name = QStringLiteral("quorvex-notice");
    bool sent = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
        const QString service = QStringLiteral("org.freedesktop.Notifications");
        // Asked of the bus itself with a bound: a name nobody owns is never
        // activated.
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        ask << service;
        const QDBusMessage owned = bus.isConnected() ? bus.call(ask, QDBus::Block, 1000) : QDBusMessage();
        if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty()
            && owned.arguments().front().toBool()) {
            QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                               service, QStringLiteral("Notify"));
            call.setAutoStartService(false);
            call << QStringLiteral("Quorvex") << uint(0) << QStringLiteral("quorvex") << QStringLiteral("Quorvex is running")
                 << message() << QStringList() << QVariantMap() << int(-1);
            const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
            sent = reply.type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return sent;
}

void announce(const QString& busAddress)
{
    platform::logLine("[Quorvex] " + message().toStdString());
    // A bus that accepts the connection and then never answers holds
    // connectToBus for as long as libdbus waits: on a thread of its own it
    // can never hold the main thread, and so never the keyboard.
    if (isBus(busAddress))
        std::thread([busAddress] { notify(busAddress); }).detach();
}

} // namespace notraynotice

NoTrayNotice::NoTrayNotice(std::function<bool()> trayAvailable, std::function<void()> say, int graceMs)
    : trayAvailable_(std::move(trayAvailable)), say_(std::move(say))
{
    timer_.setSingleShot(true);
    timer_.setInterval(graceMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!trayAvailable_())
            say_();
    });
}

void NoTrayNotice::start()
{
    if (!trayAvailable_())
        timer_.start();
}
