// Without a tray, Quorvex says once that it runs: after the grace a panel
// gets to bring its tray, in the log, and as a notification only to a
// notification service already on the session bus.
#include "Sources/QuorvexApp/NoTrayNotice.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// The desktop's notification service as far as Quorvex uses it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::mutex mutex;
    QStringList summaries;
    QStringList bodies;

public Q_SLOTS:
    uint Notify(const QString& /*app*/, uint /*replaces*/, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/, int /*timeout*/)
    {
        std::lock_guard lock(mutex);
        summaries << summary;
        bodies << body;
        return 1;
    }
};

// A private session bus started and stopped by the test, with no services
// to activate.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                   "</busconfig>\n");
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000))
            return;
        QByteArray line;
        for (int i = 0; i < 50 && !line.contains('\n'); ++i) {
            daemon_.waitForReadyRead(100);
            line += daemon_.readAllStandardOutput();
        }
        address_ = QString::fromUtf8(line).trimmed();
    }
    ~PrivateBus()
    {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

TEST(NoTrayNotice, SaidOnceOnlyWhenNoTrayCameWithinTheGrace)
{
    const struct {
        const char* name;
        bool atStart;
        bool afterGrace;
        int said;
    } cases[] = {{"a tray from the start", true, true, 0},
                 {"a tray a moment late", false, true, 0},
                 {"no tray", false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        int said = 0;
        NoTrayNotice notice([&] { return ++asked == 1 ? c.atStart : c.afterGrace; }, [&] { ++said; }, 20);
        notice.start();
        EXPECT_EQ(said, 0) << "nothing before the grace is over";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notice.pending(); }, 5000));
        QTest::qWait(50); // a second timeout would come within this
        EXPECT_EQ(said, c.said);
    }
}

TEST(NoTrayNotice, TheLogLineSaysItRunsAndHowToOpenTheSettings)
{
    ::testing::internal::CaptureStdout();
    notraynotice::announce(QString()); // no session bus: the log line alone
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Quorvex] Quorvex is running, but this desktop has no system tray for its icon. Open its "
                   "settings with: quorvex --settings\n");
}

TEST(NoTrayNotice, ANotificationGoesOnlyToAServiceAlreadyOnTheBus)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";

    // Nobody serves notifications: nothing is sent and nothing is started.
    EXPECT_FALSE(notraynotice::notify(bus.address()));

    // The service on a thread of its own, so it answers while Quorvex waits.
    QThread serviceThread;
    serviceThread.start();
    FakeNotifications service;
    service.moveToThread(&serviceThread);
    const auto stop = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        serviceThread.quit();
        serviceThread.wait();
    });
    QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-notifications"));
    ASSERT_TRUE(serviceBus.isConnected());
    ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    EXPECT_TRUE(notraynotice::notify(bus.address()));
    {
        std::lock_guard lock(service.mutex);
        ASSERT_EQ(service.summaries.size(), 1);
        EXPECT_EQ(service.summaries.front(), "Quorvex is running");
        EXPECT_EQ(service.bodies.front(), notraynotice::message());
        EXPECT_TRUE(service.bodies.front().contains("quorvex --settings"));
    }
    EXPECT_FALSE(notraynotice::notify(QString())) << "no session bus address: nothing at all";

    serviceBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

} // namespace

#include "NoTrayNoticeTest.moc"
