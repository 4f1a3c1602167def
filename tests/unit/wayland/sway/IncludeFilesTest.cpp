// Include lines resolved as sway resolves them, and never a read that does
// not end: patterns, the config's folder, devices and pipes.
#include "platform/wayland/sway/IncludeFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform::wayland::sway;

namespace {

void write(const QString& path, const char* text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(IncludeFiles, PatternsRelativeToTheConfigFolderAndOnlyPlainFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("config.d"));
    write(dir.filePath(QStringLiteral("config.d/10-a.conf")), "bindsym Mod4+Tab a\n");
    write(dir.filePath(QStringLiteral("config.d/20-b.conf")), "bindsym Mod4+Shift+Tab b\n");
    ASSERT_EQ(::mkfifo(dir.filePath(QStringLiteral("config.d/30-pipe.conf")).toLocal8Bit().constData(), 0600), 0);

    const IncludeReader read = includeFilesFrom(dir.path().toStdString());
    EXPECT_EQ(read("config.d/*.conf"), (std::vector<std::string>{"bindsym Mod4+Tab a\n", "bindsym Mod4+Shift+Tab b\n"}));
    EXPECT_EQ(read(dir.filePath(QStringLiteral("config.d/20-*")).toStdString()),
              std::vector<std::string>{"bindsym Mod4+Shift+Tab b\n"});
    EXPECT_TRUE(read("/dev/zero").empty());
    EXPECT_TRUE(read("missing/*").empty());
    // No command runs from a pattern.
    EXPECT_TRUE(read("$(touch " + dir.filePath(QStringLiteral("ran")).toStdString() + ")").empty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ran"))));
}
