// The Debian package from scripts/package, unpacked into a scratch root: what
// it holds, whether its Depends bring everything the program links and loads,
// and the installed binary's command line.
#include "Sources/QuorvexApp/CommandLine.h"
#include "tests/e2e/package/Debian.h"
#include "tests/e2e/support/XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Builds and unpacks the package once for the whole suite and keeps the resulting paths in
// statics, which the tests only read. The checks on dependencies compare the owners of files on
// this machine with the closure of the package's Depends field, so the libraries have to be
// installed here through dpkg.
class Package : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/quorvex-package-XXXXXX";
        scratch = mkdtemp(pattern);
        const auto built = debian::run(debian::quote(QUORVEX_SOURCE_DIR "/scripts/package") + " --build-dir "
                                       + debian::quote(QUORVEX_BUILD_DIR) + " --output-dir "
                                       + debian::quote(scratch + "/out"));
        // A failed assertion returns from here with `binary` still empty, and SetUp then skips the
        // tests instead of running them on nothing.
        ASSERT_EQ(built.status, 0) << built.err;
        // The script's last line of output has to be the path of the package it built; whatever it
        // prints before that is ignored.
        deb = debian::lastLine(built.out);
        root = scratch + "/root";
        // Only extracts the files: nothing is installed or registered with dpkg, so no root rights
        // are needed.
        const auto unpacked = debian::run("dpkg-deb -x " + debian::quote(deb) + " " + debian::quote(root));
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        binary = root + "/usr/bin/quorvex";
    }

    static void TearDownTestSuite() { fs::remove_all(scratch); }

    void SetUp() override
    {
        if (!fs::exists(binary))
            GTEST_SKIP() << "no package was built";
    }

    static std::string field(const std::string& name)
    {
        // `name` goes into the command unquoted, so pass plain field names. A field the package
        // lacks gives an empty string.
        return debian::trim(debian::run("dpkg-deb -f " + debian::quote(deb) + " " + name).out);
    }

    // Every package the Depends line brings, with what those depend on.
    static std::set<std::string> broughtByDepends() { return debian::closure(debian::packageNames(field("Depends"))); }

    static void expectBrought(const std::set<std::string>& files, const std::string& what)
    {
        // Computed once, outside the loop, because it reads the whole dpkg database.
        const auto brought = broughtByDepends();
        for (const auto& [file, owners] : debian::owners(files)) {
            // Has to come before the message below, which dereferences owners.begin(). It ends
            // this helper only; the calling test goes on.
            ASSERT_FALSE(owners.empty()) << what << " " << file << " belongs to no package";
            bool any = false;
            // One owner is enough: a file held by packages a and b passes when the Depends bring
            // either.
            for (const auto& owner : owners)
                any = any || brought.contains(owner);
            EXPECT_TRUE(any) << what << " " << file << " comes from " << *owners.begin()
                             << ", which the Depends do not bring";
        }
    }

    static inline std::string scratch, deb, root, binary;
};

TEST_F(Package, HoldsTheProgramItsPagesAndMenuEntryAndNoAutostart)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(entry.path().string().substr(root.size()));
    const std::set<std::string> expected = {
        "/usr/bin/quorvex",
        "/usr/share/applications/quorvex.desktop",
        "/usr/share/icons/hicolor/scalable/apps/quorvex.svg",
        "/usr/share/man/man1/quorvex.1.gz",
        "/usr/share/quorvex/permissions.html",
        "/usr/share/quorvex/wayland.html",
    };
    // Comparing whole sets fails on an extra file as well as on a missing one, so every newly
    // installed file has to be added to the list above.
    EXPECT_EQ(files, expected);

    const std::string arch = debian::trim(debian::run("dpkg --print-architecture").out);
    EXPECT_EQ(field("Package"), "quorvex");
    EXPECT_EQ(field("Version"), QUORVEX_VERSION);
    EXPECT_EQ(field("Architecture"), arch);
    // The version is joined to its neighbours as adjacent literals, so the macro must expand to a
    // string literal.
    EXPECT_EQ(fs::path(deb).filename(), "quorvex_" QUORVEX_VERSION "_" + arch + ".deb");
    // No maintainer scripts: the icon and menu caches are refreshed by
    // dpkg triggers, and removal must leave nothing behind.
    const auto control = debian::run("dpkg-deb -I " + debian::quote(deb));
    // The search covers all that dpkg-deb prints, the description included, so these words must
    // not appear there either.
    for (const char* script : {"preinst", "postinst", "prerm", "postrm", "conffiles"})
        EXPECT_EQ(control.out.find(script), std::string::npos) << script;
}

TEST_F(Package, DependsBringEveryLibraryTheBinaryLinks)
{
    const auto linked = debian::lddPaths(binary);
    // With no paths expectBrought would have nothing to check and pass, so an ldd that failed has
    // to stop the test here.
    ASSERT_FALSE(linked.empty());
    expectBrought(linked, "linked library");
    // dpkg-shlibdeps names the libraries the binary asks for by name itself.
    const auto depends = debian::packageNames(field("Depends"));
    for (const char* direct : {"libqt6core6", "libqt6gui6", "libqt6quick6", "libqt6widgets6", "libxcb1"})
        EXPECT_TRUE(depends.contains(direct)) << direct;
}

TEST_F(Package, DependsBringEverythingTheRunningProgramLoads)
{
    e2e::XSession session;
    // The settings window pulls in every QML module the program imports.
    auto quorvex = session.spawn({binary, "--settings"}, {"QT_QPA_PLATFORM=xcb"});
    // The libraries are read only once the window is up, since plugins and QML modules are opened
    // at run time and ldd does not list them.
    const bool shown = e2e::XSession::waitFor(
        [&] {
            for (auto window : session.clientList())
                if (session.wmName(window) == "Quorvex Settings")
                    return true;
            return false;
        },
        20s);
    ASSERT_TRUE(shown) << quorvex.output();

    const auto loaded = debian::mappedLibraries(quorvex.pid());
    bool controls = false;
    for (const auto& file : loaded)
        controls = controls || file.find("/qml/QtQuick/Controls/") != std::string::npos;
    // Shows that the QML modules were really loaded; without them the check below would say little
    // more than the one on linked libraries.
    EXPECT_TRUE(controls) << "the settings window loaded no Qt Quick Controls";
    expectBrought(loaded, "loaded library");
}

TEST_F(Package, InstalledBinaryAnswersWithoutADisplay)
{
    const std::string bin = "env -u DISPLAY -u WAYLAND_DISPLAY " + debian::quote(binary);
    const auto version = debian::run(bin + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, commandline::versionText());
    // Checked against the package field too, so a binary and a control file with different
    // versions fail even when the binary agrees with the test's own build.
    EXPECT_EQ(version.out, "quorvex " + field("Version") + "\n");

    const auto help = debian::run(bin + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, commandline::helpText());

    // Without a display a started program would abort instead; status 2
    // and one line on stderr show nothing was started.
    const auto wrong = debian::run(bin + " --settings --frobnicate");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "quorvex: unknown option '--frobnicate' (try 'quorvex --help')\n");
}

TEST_F(Package, MenuEntryValidatesAndManPageRendersWithTheTable)
{
    const auto validated =
        debian::run("desktop-file-validate " + debian::quote(root + "/usr/share/applications/quorvex.desktop"));
    EXPECT_EQ(validated.status, 0);
    // Both streams are joined, so a mere warning fails the test even when the exit status is 0.
    EXPECT_EQ(validated.out + validated.err, "");

    // The fixed width and locale make the text independent of the terminal and the user's
    // language. --warnings sends formatting complaints to stderr, which must stay empty, and -l
    // reads this file instead of searching the installed pages.
    const auto page = debian::run("MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -l "
                                  + debian::quote(root + "/usr/share/man/man1/quorvex.1.gz"));
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.err, "");
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "WINDOW MANAGERS", "FILES",
                                "ENVIRONMENT", "EXIT STATUS", "--settings", "--version",
                                "~/.config/Quorvex/Quorvex.conf", "~/.config/autostart/quorvex.desktop",
                                "Quorvex " QUORVEX_VERSION})
        EXPECT_NE(page.out.find(section), std::string::npos) << section;

    // Every window manager of the table, with what it takes.
    std::ifstream table(QUORVEX_SOURCE_DIR "/data/window-managers.tsv");
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream cells(line);
        std::string manager, takes;
        // Only the first two tab-separated cells are used; later columns are ignored.
        std::getline(cells, manager, '\t');
        std::getline(cells, takes, '\t');
        // Both cells are looked up as they stand in the table, so they have to come out on one
        // line of the page, not wrapped.
        EXPECT_NE(page.out.find(manager), std::string::npos) << manager;
        EXPECT_NE(page.out.find(takes), std::string::npos) << takes;
        ++rows;
    }
    // A table that could not be opened gives 0 rows and fails here instead of passing with nothing
    // compared.
    EXPECT_GT(rows, 1);
}

} // namespace
