// Names and icons from .desktop files: which entry a WM_CLASS finds, which
// folder wins, localized names, and files that must be read as data only.
#include "platform/x11/clients/DesktopEntries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::x11::DesktopEntries;

namespace {

class DesktopEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array, and root_
        // is taken from it only after the call.
        char pattern[] = "/tmp/quorvex-entries-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        root_ = pattern;
        user_ = root_ / "user";
        system_ = root_ / "system";
        fs::create_directories(user_ / "applications");
        fs::create_directories(system_ / "applications");
    }
    // remove_all deletes a symbolic link itself and does not descend into its target. That matters
    // because one test places a link to / inside this tree.
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before a test looks it up.
        std::ofstream(file) << text;
    }
    // The extra text comes last but still within the main group, so it can add keys such as Icon
    // or Hidden.
    static std::string app(const std::string& name, const std::string& extra = {})
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/false\n" + extra;
    }
    DesktopEntries entries(std::vector<std::string> locales = {})
    {
        // The order of the folders is their precedence: the user's comes before the system's.
        return DesktopEntries({user_.string(), system_.string()}, std::move(locales));
    }
    std::string nameFor(DesktopEntries& e, const std::string& instance, const std::string& cls)
    {
        const auto found = e.find(instance, cls);
        return found ? found->name : "(none)";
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
    DesktopEntries e = entries();
    struct Case {
        const char* instance;
        const char* cls;
        const char* name;
    };
    // A lookup ignores case, as Firefox-esr shows, accepts the last part of a dotted file name, as
    // for org.xfce.mousepad, and joins a subfolder with a dash, so kde4/kate.desktop answers to
    // kde4-kate. Two empty strings match nothing.
    const Case cases[] = {
        // StartupWMClass outranks a file named after the class.
        {"Navigator", "firefox-esr", "Web Browser"},
        {"", "firefox-esr", "Firefox ESR"},
        {"", "Firefox-esr", "Firefox ESR"},
        {"mousepad", "Mousepad", "Mousepad"},
        {"qterminal", "qterminal", "QTerminal"},
        {"", "kde4-kate", "Kate"},
        {"xterm", "XTerm", "(none)"},
        {"", "", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + " / " + c.cls);
        EXPECT_EQ(nameFor(e, c.instance, c.cls), c.name);
    }
    EXPECT_EQ(e.find("", "firefox-esr")->icon, "firefox-esr");
}

TEST_F(DesktopEntriesTest, TheUsersFolderWinsAndHiddenEntriesHideTheSystemOnes)
{
    write(system_ / "applications/editor.desktop", app("System Editor"));
    write(user_ / "applications/editor.desktop", app("My Editor"));
    write(system_ / "applications/game.desktop", app("Game"));
    // The hidden entry has the same file name as the system one and must end the search there, not
    // let it fall through to the system's Game.
    write(user_ / "applications/game.desktop", app("Game", "Hidden=true\n"));
    DesktopEntries e = entries();
    EXPECT_EQ(nameFor(e, "", "editor"), "My Editor");
    EXPECT_EQ(nameFor(e, "", "game"), "(none)");
}

TEST_F(DesktopEntriesTest, LocalizedNamesAndOnlyTheMainGroup)
{
    write(system_ / "applications/files.desktop",
          "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nName[de_AT]=Dateien (AT)\n"
          "[Desktop Action new]\nName=New Window\n");
    // Locales are tried in the order given: de_CH has no name here, so de supplies Dateien, and an
    // empty list leaves the plain Name. The action's New Window must not replace it, although it
    // stands later in the file.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"de_AT", "de"}, "Dateien (AT)"}, {{"de_CH", "de"}, "Dateien"}, {{}, "Files"}};
    for (const auto& [locales, name] : cases) {
        DesktopEntries e = entries(locales);
        EXPECT_EQ(nameFor(e, "", "files"), name);
    }
}

// Desktop files come from anyone who can write to a data folder: what they
// say is shown, never acted on.
TEST_F(DesktopEntriesTest, FilesAreReadAsDataOnly)
{
    write(system_ / "applications/link.desktop", app("Tool", "Icon=/etc/shadow\n"));
    write(system_ / "applications/escapes.desktop", app("Two\\nLines\\sand\\\\ <b>bold</b>"));
    write(system_ / "applications/service.desktop", "[Desktop Entry]\nType=Service\nName=Daemon\n");
    // The entry begins with a valid name, followed by 102400 filler characters; its size alone
    // keeps it from being found.
    write(system_ / "applications/huge.desktop", app("Huge", std::string(100 * 1024, '#')));
    ASSERT_EQ(mkfifo((system_ / "applications/fifo.desktop").c_str(), 0600), 0);
    // A recursive scan that followed this link would walk the whole file system and come back to
    // this folder.
    fs::create_directory_symlink("/", system_ / "applications/loop");
    DesktopEntries e = entries();
    const auto tool = e.find("", "link");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->icon, "") << "an icon given as a path is not opened";
    EXPECT_EQ(nameFor(e, "", "escapes"), "Two Lines and\\ <b>bold</b>");
    EXPECT_EQ(nameFor(e, "", "service"), "(none)");
    EXPECT_EQ(nameFor(e, "", "huge"), "(none)");
    EXPECT_EQ(nameFor(e, "", "fifo"), "(none)") << "a FIFO never blocks the reading";
}

} // namespace
