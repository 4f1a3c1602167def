// The login entry's Exec line: a program path becomes exactly one argument,
// whatever characters it holds, or no entry at all.
#include "Sources/QuorvexApp/AutostartEntry.h"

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
