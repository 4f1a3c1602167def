// Tells a person once that Quorvex runs when no tray shows its icon: a log
// line always, and a desktop notification where a notification service runs.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace notraynotice {

// What is said, in the log and as the notification's body.
QString message();
// Sends `message()` as a desktop notification over the session bus at
// `busAddress` (DBUS_SESSION_BUS_ADDRESS), only when org.freedesktop.
// Notifications is registered there: never starts a bus or a service, and
// waits at most a second. Returns whether the service took it.
bool notify(const QString& busAddress);
// Both: the log line, then the notification where one can be shown, sent
// from a thread of its own so that a bus that never answers holds nothing.
void announce(const QString& busAddress);

} // namespace notraynotice

class NoTrayNotice : public QObject {
    Q_OBJECT
public:
    // `trayAvailable` is asked now and once more after `grace` (a panel may
    // bring its tray up a little after Quorvex starts); `say` runs once if
    // both answers were no.
    NoTrayNotice(std::function<bool()> trayAvailable, std::function<void()> say, int graceMs);

    void start();
    bool pending() const { return timer_.isActive(); }

private:
    std::function<bool()> trayAvailable_;
    std::function<void()> say_;
    QTimer timer_;
};
