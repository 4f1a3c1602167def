// The login entry's Exec line: a program path becomes exactly one argument,
// whatever characters it holds, or no entry at all.
#include "Sources/QuorvexApp/AutostartEntry.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AutostartEntry, ProgramPathIsOneQuotedArgument)
{
    const struct {
        const char* program;
        const char* exec; // as written in the file
    } cases[] = {
        {"/usr/bin/quorvex", "/usr/bin/quorvex"},
        {"/home/a b/quorvex", "\"/home/a b/quorvex\""},
        {"/opt/q$HOME/quorvex", "\"/opt/q\\\\$HOME/quorvex\""},
        {"/opt/a\"b;rm -rf ~/quorvex", "\"/opt/a\\\\\"b;rm -rf ~/quorvex\""},
        {"/opt/back\\slash/quorvex", "\"/opt/back\\\\\\\\slash/quorvex\""},
        {"/opt/`id`/quorvex", "\"/opt/\\\\`id\\\\`/quorvex\""},
        {"/opt/100%/quorvex", "/opt/100%%/quorvex"},
        {"/opt/%f/q u", "\"/opt/%%f/q u\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(AutostartEntry::execArgument(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec));
    }
}

TEST(AutostartEntry, APathNoEntryCanHoldIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("autostart/quorvex.desktop");
    for (const char* program : {"/tmp/new\nline/quorvex", "/tmp/tab\there", "/tmp/cr\rx"}) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(AutostartEntry::execArgument(QString::fromUtf8(program)).isEmpty());
        AutostartEntry entry(path, QString::fromUtf8(program));
        EXPECT_FALSE(entry.setEnabled(true).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(entry.isEnabled());
    }
    // Turning off what is not there is no failure.
    EXPECT_TRUE(AutostartEntry(path, "/usr/bin/quorvex").setEnabled(false).isEmpty());
}

// The disk refuses the entry (here: the file-size limit, which fails a write
// as a full disk does): whatever was there stays byte for byte, no empty or
// half entry takes its place, nothing is left beside it, and the answer says
// why in the system's words.
TEST(AutostartEntry, AnEntryTheDiskRefusesLeavesWhatWasThere)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("autostart");
    const QString path = folder + "/quorvex.desktop";
    const QByteArray off = "[Desktop Entry]\nExec=quorvex\nHidden=true\n";
    for (const QByteArray& before : {QByteArray(), off}) {
        SCOPED_TRACE(before.isEmpty() ? "no entry" : "an entry switched off");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!before.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        AutostartEntry entry(path, "/usr/bin/quorvex");
        QString why;
        {
            FileSizeLimit limit(0);
            ASSERT_TRUE(limit.active());
            why = entry.setEnabled(true);
        }
        EXPECT_TRUE(why.contains(path)) << why.toStdString();
        EXPECT_TRUE(why.contains("File too large")) << why.toStdString();
        EXPECT_FALSE(entry.isEnabled());
        QFile file(path);
        if (before.isEmpty()) {
            EXPECT_FALSE(file.exists());
        } else {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                  before.isEmpty() ? 0 : 1)
            << "nothing left beside it";
    }
}

// An entry that starts nothing at login (empty, cut short before its
// command) is off, whatever its name says.
TEST(AutostartEntry, AnEntryThatStartsNothingIsOff)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quorvex.desktop");
    for (const char* text : {"", "[Desktop Entry]\nType=Application\nName=Quorvex\n", "[Desktop Entry]\nExec=\n",
                             "[Other]\nExec=quorvex\n"}) {
        SCOPED_TRACE(text);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_FALSE(AutostartEntry(path).isEnabled());
    }
}
