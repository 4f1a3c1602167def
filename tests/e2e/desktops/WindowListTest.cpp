// What the list holds on a real desktop: two windows of one process with one
// title are two cards, both reachable; a terminal a few lines high is listed
// like any other; applications go by their menu names.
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
        // Read when the services start, as Quorvex reads them at launch.
        setenv("XDG_DATA_HOME", (fs::path(session_->home()) / "data").c_str(), 1);
        services_ = std::make_unique<platform::x11::WindowServices>(session_->display());
        unsetenv("XDG_DATA_HOME");
    }

    std::string ownerNameOf(xcb_window_t window)
    {
        std::string name;
        XSession::waitFor([&] {
            QCoreApplication::processEvents();
            const platform::Value list = services_->windowServer().copyWindowList(platform::windowlist::all);
            for (const platform::Value& v : list.asList() ? *list.asList() : platform::List{}) {
                const platform::Dict* d = v.asDict();
                const auto number = d ? d->at(key::number).asUInt32() : std::nullopt;
                if (number && *number == window) {
                    name = *d->at(key::ownerName).asString();
                    return true;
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
        {"other,Other", "Other"},                 // no entry: the class, as before
    };
    std::vector<Process> clients;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wmClass);
        clients.push_back(session_->spawn({QUORVEX_TESTWINDOW, std::string("--class=") + c.wmClass,
                                           "--title=window", "--geometry=300x200+10+10"}));
        std::optional<xcb_window_t> window;
        ASSERT_TRUE(XSession::waitFor([&] { return (window = announced(clients.back(), "window")).has_value(); }));
        EXPECT_EQ(ownerNameOf(*window), c.name);
    }
}

} // namespace
} // namespace e2e
