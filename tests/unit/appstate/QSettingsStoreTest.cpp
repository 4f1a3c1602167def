// The settings file on disk: where it lives, what a later run reads back
// from its text, and that a damaged file neither stops start-up nor is lost.
#include "platform/qt/QSettingsStore.h"
#include "tests/support/RefusingDisk.h"
#include "tests/unit/appstate/SwitcherRig.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
    file.write(bytes);
}

// Everything in a folder, hidden files too: a failed write leaves nothing beside the file.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Quorvex's own settings on the simulated desktop, but stored in a real file.
struct FileRig : SwitcherRig {
    explicit FileRig(platform::qt::QSettingsStore& store)
        : desktop{sim.mainQueue,   sim.clock,        store,  sim.keyboard, sim.windowServer,
                  sim.applications, sim.accessibility, sim.permissions}
    {
    }
    AppState& start()
    {
        app = std::make_unique<AppState>(desktop);
        return *app;
    }
    platform::Desktop desktop;
};

} // namespace

class QSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        // Never the user's own folder, and a fresh folder for every test even
        // when one process runs them all (QSettings keeps its paths per process).
        setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        file = config.path() + "/Quorvex/Quorvex.conf";
    }

    QTemporaryDir config;
    QString file;
};

TEST_F(QSettingsStoreTest, FirstLaunchWritesBothFlagsToQuorvexConf)
{
    platform::qt::QSettingsStore store;
    EXPECT_EQ(store.fileName(), file);
    FileRig rig(store);
    AppState& app = rig.start();
    EXPECT_TRUE(app.includeOtherSpaces());
    EXPECT_EQ(app.modifierKey(), ModifierKey::command);
    EXPECT_FALSE(store.isDamaged());
    EXPECT_EQ(readAll(file), "[General]\nincludeOtherScreens=true\nincludeOtherSpaces=true\n")
        << "written at once, with no modifier";
}

// A later run gets every value back as text; the typed readers make the same
// settings of it.
TEST_F(QSettingsStoreTest, ChoicesSurviveIntoALaterRun)
{
    {
        platform::qt::QSettingsStore store;
        FileRig rig(store);
        AppState& app = rig.start();
        app.setModifierKey(ModifierKey::control);
        app.setIncludeOtherScreens(false);
    }
    // A copy at a path this process never opened reads like a new process.
    const QString later = config.path() + "/later.conf";
    ASSERT_TRUE(QFile::copy(file, later));
    platform::qt::QSettingsStore store(later);
    EXPECT_EQ(store.object("modifierKey")->storage, platform::Value("Control").storage);
    EXPECT_EQ(store.object("includeOtherScreens")->storage, platform::Value("false").storage);

    FileRig rig(store);
    AppState& app = rig.start();
    EXPECT_EQ(app.modifierKey(), ModifierKey::control);
    EXPECT_EQ(app.keyboardMonitor().activeModifier(), ModifierKey::control);
    EXPECT_FALSE(app.includeOtherScreens());
    EXPECT_TRUE(app.includeOtherSpaces());
}

// A key QSettings reads but cannot write back the same way (one ending in
// "/") must not turn the file into one the next run finds damaged.
TEST_F(QSettingsStoreTest, AChangeLeavesAFileTheNextRunCanRead)
{
    writeAll(file, "[General]\nincludeOtherSpaces=false\nmodifierKey=Control\n[Other]\nstray/=x\nkept=y\n");
    {
        platform::qt::QSettingsStore store;
        ASSERT_FALSE(store.isDamaged());
        store.setValue("includeOtherScreens", platform::Value(false));
    }
    const QString later = config.path() + "/later.conf";
    ASSERT_TRUE(QFile::copy(file, later));
    platform::qt::QSettingsStore store(later);
    EXPECT_FALSE(store.isDamaged()) << readAll(file).constData();
    EXPECT_EQ(store.object("includeOtherScreens")->storage, platform::Value("false").storage);
    EXPECT_EQ(store.object("includeOtherSpaces")->storage, platform::Value("false").storage);
    EXPECT_EQ(store.object("modifierKey")->storage, platform::Value("Control").storage);
    EXPECT_EQ(store.object("Other/kept")->storage, platform::Value("y").storage) << "other keys stay";
}

TEST_F(QSettingsStoreTest, HandEditedTextIsReadByTheDefinedRules)
{
    const QByteArray text = "[General]\n"
                            "includeOtherSpaces=0\n"
                            "includeOtherScreens=Yes\n"
                            "modifierKey=Control, Option\n";
    writeAll(file, text);
    platform::qt::QSettingsStore store;
    FileRig rig(store);
    AppState& app = rig.start();
    EXPECT_FALSE(app.includeOtherSpaces());
    EXPECT_TRUE(app.includeOtherScreens());
    EXPECT_EQ(app.modifierKey(), ModifierKey::command) << "unquoted commas make a list, not a modifier";
    EXPECT_EQ(readAll(file), text) << "nothing written back";
}

// Unparsable text, a stray line, and a folder where the file should be: the
// run starts with the defaults and the file stays as it was until the user
// changes a setting, then holds exactly what the run used.
TEST_F(QSettingsStoreTest, DamagedFileStartsWithDefaultsAndIsKeptUntilAChange)
{
    enum class After { untouched, replaced, stillAFolder };
    const struct {
        const char* name;
        QByteArray content; // empty: a folder takes the file's place
        bool userChanges;
        After after;
    } cases[] = {
        {"binary", QByteArray("\x01\x02\xff\xfe\x00zz\n", 8), true, After::replaced},
        {"stray line, no change", "[General]\nmodifierKey=Option\nnot a setting\n", false, After::untouched},
        {"stray line", "[General]\nmodifierKey=Option\nincludeOtherSpaces=false\nnot a setting\n", true,
         After::replaced},
        {"unterminated section", "[General\nincludeOtherSpaces=false\n", true, After::replaced},
        {"folder", {}, true, After::stillAFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(config.path() + "/Quorvex").removeRecursively();
        if (c.content.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            writeAll(file, c.content);
        }

        {
            platform::qt::QSettingsStore store;
            EXPECT_TRUE(store.isDamaged());
            FileRig rig(store);
            AppState& app = rig.start();
            EXPECT_TRUE(app.includeOtherSpaces());
            EXPECT_TRUE(app.includeOtherScreens());
            EXPECT_EQ(app.modifierKey(), ModifierKey::command);
            if (!c.content.isEmpty()) {
                EXPECT_EQ(readAll(file), c.content) << "untouched at start-up";
            }
            if (c.userChanges) {
                app.setModifierKey(ModifierKey::control);
                EXPECT_EQ(store.object("modifierKey")->storage, platform::Value("Control").storage);
                EXPECT_TRUE(store.object("includeOtherSpaces").has_value());
            }
        }
        switch (c.after) {
        case After::untouched:
            EXPECT_EQ(readAll(file), c.content) << "untouched after the run";
            break;
        case After::replaced:
            EXPECT_EQ(readAll(file),
                      "[General]\nincludeOtherScreens=true\nincludeOtherSpaces=true\nmodifierKey=Control\n");
            break;
        case After::stillAFolder:
            EXPECT_TRUE(QFileInfo(file).isDir());
            break;
        }
    }
}

// A FIFO blocks its reader until someone writes, and a link to a device never
// ends: found where the file belongs, neither is ever opened, so the launch
// goes on with the defaults, a change lives in memory, and the path is left
// as it was.
TEST_F(QSettingsStoreTest, SomethingOtherThanAFileIsNeverOpened)
{
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"fifo", [&] { return mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }},
        {"link to /dev/zero", [&] { return QFile::link("/dev/zero", file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(config.path() + "/Quorvex").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(config.path() + "/Quorvex"));
        ASSERT_TRUE(c.make());
        const auto before = QFileInfo(file).symLinkTarget();

        platform::qt::QSettingsStore store;
        EXPECT_TRUE(store.isDamaged());
        EXPECT_EQ(store.fileName(), file);
        FileRig rig(store);
        AppState& app = rig.start();
        EXPECT_TRUE(app.includeOtherSpaces());
        EXPECT_EQ(app.modifierKey(), ModifierKey::command);
        app.setModifierKey(ModifierKey::control);
        EXPECT_EQ(app.modifierKey(), ModifierKey::control);
        EXPECT_EQ(store.object("modifierKey")->storage, platform::Value("Control").storage);

        const QFileInfo after(file);
        EXPECT_FALSE(after.isFile()) << "not replaced by a file";
        EXPECT_EQ(after.symLinkTarget(), before);
    }
}

// The disk refuses the new file (full, a file where the folder belongs, a
// read-only folder): the file keeps every byte it had, nothing is left
// beside it, the failure names the file and the real cause in one log line,
// and the change holds in memory until a later write succeeds and takes it
// along.
TEST_F(QSettingsStoreTest, AWriteThatFailsKeepsTheFileAndSaysWhy)
{
    const QByteArray before = "[General]\nincludeOtherScreens=true\nincludeOtherSpaces=true\nmodifierKey=Option\n";
    const QString folder = config.path() + "/Quorvex";
    struct Case {
        const char* name;
        const char* cause;
        // Sets up the failure; false when this system cannot make it.
        std::function<bool()> prepare;
        std::function<void()> undo;
    };
    std::vector<Case> cases = {
        {"a full disk", "No space left on device", [&] { return mountFullDisk(folder, file, before); },
         [&] { unmountFolder(folder); }},
        {"a read-only home", "Read-only file system", [&] { return mountReadOnly(config.path()); },
         [&] { unmountFolder(config.path()); }},
        {"a file where the folder belongs", "Not a directory",
         [&] {
             QDir(folder).removeRecursively();
             writeAll(folder, "not a folder");
             return true;
         },
         [&] { QFile::remove(folder); }},
    };
    // Root writes into a read-only folder all the same.
    if (geteuid() != 0) {
        cases.push_back({"a read-only folder", "Permission denied",
                         [&] { return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner); },
                         [&] {
                             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                         }});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        writeAll(file, before);
        if (!c.prepare()) {
            std::printf("[skipped] %s: not possible here\n", c.name);
            continue;
        }
        const bool folderIsAFile = QFileInfo(folder).isFile();
        const QString around = folderIsAFile ? config.path() : folder;
        const QStringList entriesBefore = entries(around);

        {
            platform::qt::QSettingsStore store;
            EXPECT_TRUE(store.writeFailure().empty());
            testing::internal::CaptureStdout();
            store.setValue("modifierKey", platform::Value("Control"));
            const std::string log = testing::internal::GetCapturedStdout();

            const std::string failure = store.writeFailure();
            EXPECT_NE(failure.find(file.toStdString()), std::string::npos) << failure;
            EXPECT_NE(failure.find(c.cause), std::string::npos) << failure;
            EXPECT_EQ(log, "[Quorvex] Settings not saved: " + failure + "\n") << "one line, said at once";
            if (folderIsAFile)
                EXPECT_EQ(readAll(folder), "not a folder");
            else
                EXPECT_EQ(readAll(file), before) << "the old file, whole";
            EXPECT_EQ(entries(around), entriesBefore) << "nothing left beside it";
            EXPECT_EQ(store.object("modifierKey")->storage, platform::Value("Control").storage) << "held for this run";

            c.undo();
            store.setValue("includeOtherScreens", platform::Value(false));
            EXPECT_EQ(store.writeFailure(), "") << "a write that works clears it";
        }
        // With no file to read, the run knew only its own changes.
        EXPECT_EQ(readAll(file).toStdString(),
                  folderIsAFile ? "[General]\nincludeOtherScreens=false\nmodifierKey=Control\n"
                                : "[General]\nincludeOtherScreens=false\nincludeOtherSpaces=true\nmodifierKey=Control\n")
            << "the change that failed goes along";
    }
}

// A settings file is under a kilobyte; a huge one is not Quorvex's and is
// never parsed (it would hold the launch for as long as reading it takes):
// set aside like a damaged one, said once, kept until the user changes a setting.
TEST_F(QSettingsStoreTest, AFileFarLargerThanAnySettingsFileIsSetAside)
{
    const QByteArray text = "[General]\nmodifierKey=Control\n; "
        + QByteArray(platform::qt::QSettingsStore::largestFile, 'x') + "\n";
    writeAll(file, text);
    testing::internal::CaptureStdout();
    platform::qt::QSettingsStore store;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(store.isDamaged());
    EXPECT_NE(log.find("[Quorvex] Settings file " + file.toStdString() + " is "), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    FileRig rig(store);
    AppState& app = rig.start();
    EXPECT_EQ(app.modifierKey(), ModifierKey::command) << "the defaults";
    EXPECT_EQ(readAll(file), text) << "left as it is";
    app.setModifierKey(ModifierKey::option);
    EXPECT_EQ(readAll(file), "[General]\nincludeOtherScreens=true\nincludeOtherSpaces=true\nmodifierKey=Option\n");
}

// A settings file kept elsewhere and linked in (a dotfiles folder): a change
// rewrites the file the link names, and the link stays.
TEST_F(QSettingsStoreTest, ALinkedFileIsRewrittenThroughTheLink)
{
    const QString kept = config.path() + "/dotfiles/Quorvex.conf";
    writeAll(kept, "[General]\nmodifierKey=Option\n");
    ASSERT_TRUE(QDir().mkpath(config.path() + "/Quorvex"));
    ASSERT_TRUE(QFile::link(kept, file));
    platform::qt::QSettingsStore store;
    store.setValue("includeOtherSpaces", platform::Value(false));
    EXPECT_EQ(store.writeFailure(), "");
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), kept);
    EXPECT_EQ(readAll(kept), "[General]\nincludeOtherSpaces=false\nmodifierKey=Option\n");
}
