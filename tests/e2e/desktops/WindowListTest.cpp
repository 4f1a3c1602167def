// What the list holds on a real desktop: two windows of one process with one
// What the list holds on a real desktop: two windows of one process with one
// title are two cards, both reachable; a terminal a few lines high is listed
// like any other; applications go by their menu names; a real xterm's title
// in compound text reads as the user wrote it.
#include "tests/e2e/desktops/DesktopSession.h"

#include "platform/x11/services/WindowServices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace key = platform::windowkey;

namespace e2e {
namespace {

// "window 0x…" and "twin 0x…" as the test window prints them.
std::optional<xcb_window_t> announced(const Process& p, const std::string& label)
{
    const std::string out = p.output();
    const auto at = out.find(label + " 0x");
    if (at == std::string::npos)
        return std::nullopt;
    return static_cast<xcb_window_t>(std::stoul(out.substr(at + label.size() + 1), nullptr, 16));
}

TEST(WindowList, TwoWindowsOfOneProcessWithOneTitleAreBothReachable)
{
    DesktopSession d(windowManagerCases().front());
    XSession& x = d.x();
    ASSERT_TRUE(d.launch("Command")) << d.quorvex().output();
    Process twins = x.spawn({QUORVEX_TESTWINDOW, "--title=Terminal", "--twin=Terminal", "--geometry=500x300+50+50"});
    std::optional<xcb_window_t> first, second;
    ASSERT_TRUE(XSession::waitFor([&] {
        first = announced(twins, "window");
        second = announced(twins, "twin");
        return first && second;
    })) << twins.output();
    ASSERT_TRUE(XSession::waitFor([&] { return x.clientList().size() >= 2; }));
    x.activate(*first);
    x.activate(*second);
    ASSERT_TRUE(d.focusLandsOn(*second));

    d.keys({"+Super_L", "Tab", "-Super_L"});
    EXPECT_TRUE(d.focusLandsOn(*first)) << d.quorvex().output();
    d.keys({"+Super_L", "Tab", "-Super_L"});
    EXPECT_TRUE(d.focusLandsOn(*second)) << d.quorvex().output();
}

// Tiling window managers make small tiles and a short terminal is small: a
// window the window manager lists as an ordinary one is the user's, whatever its size.
TEST(WindowList, AShortTerminalIsListedAndReachable)
{
    DesktopSession d(windowManagerCases().front());
    XSession& x = d.x();
    ASSERT_TRUE(d.launch("Command")) << d.quorvex().output();
    const xcb_window_t shortOne = d.openTerminal("short", "30x4+20+20");
    const xcb_window_t tall = d.openTerminal("tall", "60x15+400+20");
    ASSERT_TRUE(shortOne && tall);
    const auto r = x.rootRect(shortOne);
    ASSERT_TRUE(r);
    ASSERT_LT(r->height, 80) << "the case needs a window under 100 high with its frame";
    x.activate(shortOne);
    ASSERT_TRUE(d.focusLandsOn(shortOne));
    x.activate(tall);
    ASSERT_TRUE(d.focusLandsOn(tall));

    d.keys({"+Super_L", "Tab", "-Super_L"});
    EXPECT_TRUE(d.focusLandsOn(shortOne)) << d.quorvex().output();
}

class Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        session_ = std::make_unique<XSession>();
        const fs::path apps = fs::path(session_->home()) / "data" / "applications";
        fs::create_directories(apps);
        std::ofstream(apps / "org.example.SampleEditor.desktop")
            << "[Desktop Entry]\nType=Application\nName=Sample Editor\nExec=sample-editor %F\n"
               "StartupWMClass=SampleEditor\n";
        std::ofstream(apps / "qterm.desktop") << "[Desktop Entry]\nType=Application\nName=Q Terminal\nExec=qterm\n";
        std::ofstream(apps / "org.gnome.TextEditor.desktop")
            << "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gnome-text-editor\n";
        std::ofstream(apps / "chrome-mail-Default.desktop")
            << "[Desktop Entry]\nType=Application\nName=Web Mail\nExec=chrome --app-id=mail\n";
        // Read when the services start, as Quorvex reads them at launch.
        setenv("XDG_DATA_HOME", (fs::path(session_->home()) / "data").c_str(), 1);
        services_ = std::make_unique<platform::x11::WindowServices>(session_->display());
        unsetenv("XDG_DATA_HOME");
    }

    // The value of `field` in the window's entry, once it is `expected` (the
    // menu entries are read off the main thread at start), or as it last was.
    std::string fieldOf(xcb_window_t window, const char* field, const std::string& expected)
    {
        std::string name;
        XSession::waitFor([&] {
            QCoreApplication::processEvents();
            const platform::Value list = services_->windowServer().copyWindowList(platform::windowlist::all);
            for (const platform::Value& v : list.asList() ? *list.asList() : platform::List{}) {
                const platform::Dict* d = v.asDict();
                const auto number = d ? d->at(key::number).asUInt32() : std::nullopt;
                if (number && *number == window) {
                    name = *d->at(field).asString();
                    return name == expected;
                }
            }
            return false;
        });
        return name;
    }

    std::unique_ptr<XSession> session_;
    std::unique_ptr<platform::x11::WindowServices> services_;
};

TEST_F(Names, ApplicationsGoByTheirMenuNames)
{
    struct Case {
        const char* wmClass;
        const char* name;
    };
    const Case cases[] = {
        {"sample,SampleEditor", "Sample Editor"}, // by StartupWMClass
        {"qterm,qterm", "Q Terminal"},            // by the file's name
        {"chrome-mail-Default,Google-chrome", "Web Mail"}, // by the instance
        {"other,Other", "Other"},                 // no entry: the class, as before
    };
    std::vector<Process> clients;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wmClass);
        clients.push_back(session_->spawn({QUORVEX_TESTWINDOW, std::string("--class=") + c.wmClass,
                                           "--title=window", "--geometry=300x200+10+10"}));
        std::optional<xcb_window_t> window;
        ASSERT_TRUE(XSession::waitFor([&] { return (window = announced(clients.back(), "window")).has_value(); }));
        EXPECT_EQ(fieldOf(*window, key::ownerName, c.name), c.name);
    }
}

// GTK 4 programs name their desktop entry in _GTK_APPLICATION_ID; their
// class is only the program's file name.
TEST_F(Names, Gtk4ProgramsGoByTheEntryTheirApplicationIdNames)
{
    Process client = session_->spawn({QUORVEX_TESTWINDOW, "--class=gnome-text-editor,Gnome-text-editor",
                                      "--gtk-app-id=org.gnome.TextEditor", "--title=notes.txt",
                                      "--geometry=300x200+10+10"});
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(XSession::waitFor([&] { return (window = announced(client, "window")).has_value(); }));
    EXPECT_EQ(fieldOf(*window, key::ownerName, "Text Editor"), "Text Editor");
}

// xterm sets WM_NAME alone, in compound text, for anything outside Latin-1:
// Greek in ISO 8859-7, Japanese in JIS X 0208, Hebrew in a UTF-8 segment.
TEST_F(Names, AnXtermTitleInCompoundTextReadsAsWritten)
{
    const std::string title = "Ελληνικά 日本語 שלום";
    Process xterm = session_->spawn({"xterm", "-T", title, "-e", "sleep", "60"}, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    xcb_window_t window = 0;
    ASSERT_TRUE(XSession::waitFor([&] {
        for (xcb_window_t w : session_->clientList())
            window = w;
        return window != 0;
    })) << xterm.output();
    EXPECT_EQ(fieldOf(window, key::name, title), title);
}

} // namespace
} // namespace e2e
