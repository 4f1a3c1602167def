// Names and icons from .desktop files: which entry a window's identifiers
// find and in which order, which folder wins, localized names, files that
// must be read as data only, the icon-name rule, and the index kept up to
// date off the caller's thread.
#include "platform/xdg/DesktopEntries.h"
#include "platform/xdg/IconName.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using platform::xdg::AppIdentity;
using platform::xdg::DesktopEntries;
using platform::xdg::DesktopEntryIndex;

namespace {

class DesktopEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quorvex-entries-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        root_ = pattern;
        user_ = root_ / "user";
        system_ = root_ / "system";
        fs::create_directories(user_ / "applications");
        fs::create_directories(system_ / "applications");
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    static std::string app(const std::string& name, const std::string& extra = {})
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/false\n" + extra;
    }
    DesktopEntryIndex entries(std::vector<std::string> locales = {})
    {
        return DesktopEntryIndex::read({user_.string(), system_.string()}, std::move(locales));
    }
    static std::string nameFor(const DesktopEntryIndex& e, const std::string& instance, const std::string& cls,
                               const std::string& appId = {})
    {
        const auto found = e.find(AppIdentity{appId, instance, cls});
        return found ? found->name : "(none)";
    }
    // Runs the event loop until `done` holds, for at most ten seconds.
    static bool eventually(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    fs::path root_;
    fs::path user_;
    fs::path system_;
};

TEST_F(DesktopEntriesTest, FindsTheEntryAWindowClassBelongsTo)
{
    write(system_ / "applications/firefox-esr.desktop", app("Firefox ESR", "Icon=firefox-esr\n"));
    write(system_ / "applications/browser.desktop", app("Web Browser", "StartupWMClass=Navigator\n"));
    write(system_ / "applications/org.xfce.mousepad.desktop", app("Mousepad"));
    write(system_ / "applications/qterminal.desktop", app("QTerminal"));
    write(system_ / "applications/kde4/kate.desktop", app("Kate"));
    write(system_ / "applications/org.gnome.TextEditor.desktop", app("Text Editor", "Icon=org.gnome.TextEditor\n"));
    write(system_ / "applications/gnome-text-editor.desktop", app("Old Editor"));
    write(system_ / "applications/chrome-abc-Default.desktop", app("Web Mail"));
    write(system_ / "applications/supertux2.desktop", app("SuperTux", "StartupWMClass=supertux2\n"));
    const DesktopEntryIndex e = entries();
    struct Case {
        const char* appId;
        const char* instance;
        const char* cls;
        const char* name;
    };
    const Case cases[] = {
        // The toolkit's application id names the file and outranks the class.
        {"org.gnome.TextEditor", "gnome-text-editor", "Gnome-text-editor", "Text Editor"},
        {"", "gnome-text-editor", "Gnome-text-editor", "Old Editor"},
        {"org.unknown.App", "", "firefox-esr", "Firefox ESR"},
        // StartupWMClass outranks a file named after the class.
        {"", "Navigator", "firefox-esr", "Web Browser"},
        {"", "", "firefox-esr", "Firefox ESR"},
        {"", "", "Firefox-esr", "Firefox ESR"},
        {"", "mousepad", "Mousepad", "Mousepad"},
        {"", "qterminal", "qterminal", "QTerminal"},
        {"", "", "kde4-kate", "Kate"},
        // The instance finds what the class does not: web apps, games.
        {"", "chrome-abc-Default", "Google-chrome", "Web Mail"},
        {"", "supertux2", "SDL_App", "SuperTux"},
        {"", "xterm", "XTerm", "(none)"},
        {"", "", "", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.appId) + " / " + c.instance + " / " + c.cls);
        EXPECT_EQ(nameFor(e, c.instance, c.cls, c.appId), c.name);
    }
    EXPECT_EQ(e.find(AppIdentity{"", "", "firefox-esr"})->icon, "firefox-esr");
}

TEST_F(DesktopEntriesTest, TheUsersFolderWinsAndHiddenEntriesHideTheSystemOnes)
{
    write(system_ / "applications/editor.desktop", app("System Editor"));
    write(user_ / "applications/editor.desktop", app("My Editor"));
    write(system_ / "applications/game.desktop", app("Game"));
    write(user_ / "applications/game.desktop", app("Game", "Hidden=true\n"));
    const DesktopEntryIndex e = entries();
    EXPECT_EQ(nameFor(e, "", "editor"), "My Editor");
    EXPECT_EQ(nameFor(e, "", "game"), "(none)");
}

TEST_F(DesktopEntriesTest, LocalizedNamesAndOnlyTheMainGroup)
{
    write(system_ / "applications/files.desktop",
          "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nName[de_AT]=Dateien (AT)\n"
          "[Desktop Action new]\nName=New Window\n");
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"de_AT", "de"}, "Dateien (AT)"}, {{"de_CH", "de"}, "Dateien"}, {{}, "Files"}};
    for (const auto& [locales, name] : cases) {
        const DesktopEntryIndex e = entries(locales);
        EXPECT_EQ(nameFor(e, "", "files"), name);
    }
}

// Desktop files come from anyone who can write to a data folder: what they
// say is shown, never acted on.
TEST_F(DesktopEntriesTest, FilesAreReadAsDataOnly)
{
    write(system_ / "applications/link.desktop", app("Tool", "Icon=/etc/shadow\n"));
    write(system_ / "applications/up.desktop", app("Up", "Icon=..\n"));
    write(system_ / "applications/escapes.desktop", app("Two\\nLines\\sand\\\\ <b>bold</b>"));
    write(system_ / "applications/service.desktop", "[Desktop Entry]\nType=Service\nName=Daemon\n");
    write(system_ / "applications/huge.desktop", app("Huge", std::string(100 * 1024, '#')));
    ASSERT_EQ(mkfifo((system_ / "applications/fifo.desktop").c_str(), 0600), 0);
    fs::create_directory_symlink("/", system_ / "applications/loop");
    const DesktopEntryIndex e = entries();
    const auto tool = e.find(AppIdentity{"", "", "link"});
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->icon, "") << "an icon given as a path is not opened";
    EXPECT_EQ(e.find(AppIdentity{"", "", "up"})->icon, "");
    EXPECT_EQ(nameFor(e, "", "escapes"), "Two Lines and\\ <b>bold</b>");
    EXPECT_EQ(nameFor(e, "", "service"), "(none)");
    EXPECT_EQ(nameFor(e, "", "huge"), "(none)");
    EXPECT_EQ(nameFor(e, "", "fifo"), "(none)") << "a FIFO never blocks the reading";
}

// Names from other programs reach the icon theme only when they cannot be
// taken for a file.
TEST(IconName, OnlyThemeNamesPass)
{
    using platform::xdg::isIconName;
    for (const char* good : {"firefox-esr", "org.gnome.TextEditor", "XTerm", "utilities-terminal"})
        EXPECT_TRUE(isIconName(good)) << good;
    const std::string bad[] = {"", "/tmp/fifo", "../../etc/shadow", "..", "icons/app", "a\nb",
                               std::string(256, 'a'), std::string("nul\0in", 6)};
    for (const std::string& name : bad)
        EXPECT_FALSE(isIconName(name)) << name;
}

// The index is read at start and after a change of the folders, never when
// asked: asking only looks at what is in memory.
TEST_F(DesktopEntriesTest, TheIndexComesOffTheCallersThreadAndFollowsTheFolders)
{
    write(system_ / "applications/editor.desktop", app("Editor"));
    DesktopEntries live({user_.string(), system_.string()}, {});
    EXPECT_FALSE(live.find(AppIdentity{"", "", "editor"})) << "nothing before the first index has landed";
    ASSERT_TRUE(eventually([&] { return live.generation() >= 1; }));
    ASSERT_TRUE(live.find(AppIdentity{"", "", "editor"}));
    EXPECT_EQ(live.find(AppIdentity{"", "", "editor"})->name, "Editor");

    // A new file: the watcher sees it and a new index lands on its own.
    write(user_ / "applications/viewer.desktop", app("Viewer"));
    EXPECT_FALSE(live.find(AppIdentity{"", "", "viewer"})) << "asking never reads the folders";
    EXPECT_TRUE(eventually([&] { return live.find(AppIdentity{"", "", "viewer"}).has_value(); }));
    // A folder made after the start is seen as well.
    write(user_ / "applications/games/chess.desktop", app("Chess"));
    EXPECT_TRUE(eventually([&] { return live.find(AppIdentity{"", "", "games-chess"}).has_value(); }));
}

} // namespace
