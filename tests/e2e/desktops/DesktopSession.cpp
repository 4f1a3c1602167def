// The window managers of the matrix and a desktop session under one of them.
#include "tests/e2e/desktops/DesktopSession.h"


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace e2e {

std::vector<WindowManagerCase> windowManagerCases()
{
    // Each runs as it comes from Debian, with its default key bindings. The
    // Xfce and MATE window managers read their bindings over D-Bus: each gets
    // a session bus of its own.
    return {
        {"openbox", "openbox", {}, {}, true, {}},
        {"openbox with picom", "openbox", {}, {"picom", "--backend", "xrender", "--config", "/dev/null"}, true, {}},
        {"xfwm4", "xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off"}, {}, true, {}},
        {"xfwm4 with its compositor", "xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=on"}, {}, true, {}},
        {"i3", "i3", {"i3", "-c", "{home}/.config/i3/config"}, {}, false, {}},
        {"fluxbox", "fluxbox", {"fluxbox"}, {}, true, {}},
        {"IceWM", "icewm", {"icewm"}, {}, true, {}},
        {"marco", "marco", {"dbus-run-session", "--", "marco", "--sm-disable", "--no-composite"}, {}, true, {}},
    };
}

void prepareHome(const WindowManagerCase& wm, const std::string& home)
{
    if (wm.command == "fluxbox") {
        // Debian's style sets a wallpaper through a program this desktop
        // lacks, and the error message it shows would take the focus.
        fs::create_directories(fs::path(home) / ".fluxbox");
        std::ofstream(fs::path(home) / ".fluxbox" / "overlay") << "background: none\n";
        if (!wm.extraSettings.empty()) {
            std::ifstream defaults("/etc/X11/fluxbox/init");
            std::ostringstream init;
            init << defaults.rdbuf() << '\n' << wm.extraSettings;
            std::ofstream(fs::path(home) / ".fluxbox" / "init") << init.str();
        }
        return;
    }
    if (wm.command != "i3")
        return;
    // Debian's default configuration, less the wizard that would ask for
    // one at the first start and the bar that needs i3status.
    std::ifstream in("/etc/i3/config");
    std::ostringstream out;
    std::string line;
    int barDepth = 0;
    while (std::getline(in, line)) {
        if (line.find("i3-config-wizard") != std::string::npos && line.rfind("exec", 0) == 0)
            continue;
        if (line.rfind("bar {", 0) == 0)
            barDepth = 1;
        if (barDepth > 0) {
            if (line.rfind("}", 0) == 0)
                barDepth = 0;
            continue;
        }
        out << line << '\n';
    }
    fs::create_directories(fs::path(home) / ".config" / "i3");
    std::ofstream(fs::path(home) / ".config" / "i3" / "config") << out.str();
}

DesktopSession::DesktopSession(const WindowManagerCase& wm, SessionOptions options) : wm_(wm)
{
    options.windowManagerCommand = wm.argv;
    options.prepareHome = [wm](const std::string& home) { prepareHome(wm, home); };
    session_ = std::make_unique<XSession>(options);
    if (!wm.compositor.empty()) {
        compositor_ = session_->spawn(wm.compositor);
        // A compositor announces itself by owning the screen's _NET_WM_CM selection.
        xcb_connection_t* c = session_->connection();
        const xcb_atom_t selection = session_->atom("_NET_WM_CM_S0");
        XSession::waitFor(
            [&] {
                auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
                const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
                std::free(reply);
                return owned;
            },
            10s);
    }
}

DesktopSession::FreeModifiers DesktopSession::freeModifiers()
{
    xcb_connection_t* c = session_->connection();
    auto grabbable = [&](std::uint16_t mask, xcb_keycode_t key) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 0, session_->root(), mask, key, XCB_GRAB_MODE_ASYNC,
                                                        XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        const bool ok = error == nullptr;
        std::free(error);
        if (ok)
            xcb_ungrab_key(c, key, session_->root(), mask);
        xcb_flush(c);
        return ok;
    };
    const xcb_keycode_t tab = session_->keycode("Tab");
    auto probe = [&](std::uint16_t mask, const char* left, const char* right) {
        // A key held alone is grabbed without modifiers, or with its own.
        auto keyFree = [&](const char* name) {
            const xcb_keycode_t key = session_->keycode(name);
            return grabbable(0, key) && grabbable(mask, key);
        };
        return Modifier{grabbable(mask, tab), keyFree(left) && keyFree(right)};
    };
    return {probe(XCB_MOD_MASK_4, "Super_L", "Super_R"), probe(XCB_MOD_MASK_1, "Alt_L", "Alt_R"),
            probe(XCB_MOD_MASK_CONTROL, "Control_L", "Control_R")};
}

bool DesktopSession::launch(const std::string& modifier, const std::vector<std::string>& env)
{
    const fs::path dir = fs::path(session_->home()) / ".config" / "Quorvex";
    fs::create_directories(dir);
    std::ofstream(dir / "Quorvex.conf") << "[General]\nmodifierKey=" << modifier
                                        << "\nincludeOtherSpaces=true\nincludeOtherScreens=true\n";
    std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb"};
    environment.insert(environment.end(), env.begin(), env.end());
    quorvex_ = session_->spawn({QUORVEX_BINARY}, environment);
    return XSession::waitFor(
        [&] { return quorvex_.output().find("[Quorvex] Event tap active") != std::string::npos; }, 20s);
}

xcb_window_t DesktopSession::openTerminal(const std::string& title, const std::string& geometry)
{
    clients_.push_back(session_->spawn({"xterm", "-title", title, "-geometry", geometry, "-e", "sleep", "600"}));
    std::optional<xcb_window_t> window;
    XSession::waitFor([&] { return (window = session_->findClient("XTerm", title)).has_value(); }, 10s);
    return window.value_or(XCB_WINDOW_NONE);
}

xcb_window_t DesktopSession::openTestWindow(const std::vector<std::string>& options)
{
    std::vector<std::string> argv{QUORVEX_TESTWINDOW};
    argv.insert(argv.end(), options.begin(), options.end());
    clients_.push_back(session_->spawn(argv));
    const Process& p = clients_.back();
    xcb_window_t window = XCB_WINDOW_NONE;
    XSession::waitFor([&] {
        const std::string out = p.output();
        const auto at = out.find("window 0x");
        if (at == std::string::npos)
            return false;
        window = static_cast<xcb_window_t>(std::stoul(out.substr(at + 7), nullptr, 16));
        const auto managed = session_->clientList();
        return std::find(managed.begin(), managed.end(), window) != managed.end();
    });
    return window;
}

void DesktopSession::moveToDesktop(xcb_window_t window, const std::string& title, std::uint32_t desktop)
{
    if (wm_.command == "i3") {
        // i3 makes its workspaces as they are needed: a window is sent to one by name.
        Process p = session_->spawn(
            {"i3-msg", "[title=\"^" + title + "$\"] move to workspace " + std::to_string(desktop + 1)});
        p.wait(10s);
        XSession::waitFor([&] { return session_->cardinal(window, "_NET_WM_DESKTOP") == desktop; }, 5s);
        return;
    }
    session_->moveToDesktop(window, desktop);
}

void DesktopSession::showDesktop(std::uint32_t desktop)
{
    session_->setCurrentDesktop(desktop);
    XSession::waitFor(
        [&] { return session_->cardinal(session_->root(), "_NET_CURRENT_DESKTOP") == desktop; }, 5s);
}

bool DesktopSession::holdsFocus(xcb_window_t window)
{
    xcb_connection_t* c = session_->connection();
    xcb_window_t focus = session_->focusedWindow();
    for (int depth = 0; depth < 8 && focus != XCB_WINDOW_NONE && focus != session_->root(); ++depth) {
        if (focus == window)
            return true;
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, focus), nullptr);
        if (!tree)
            return false;
        focus = tree->parent;
        std::free(tree);
    }
    return false;
}

bool DesktopSession::focusLandsOn(xcb_window_t window, std::chrono::milliseconds timeout)
{
    if (!XSession::waitFor([&] { return session_->activeWindow() == window && holdsFocus(window); }, timeout))
        return false;
    // A window manager that refocuses late takes the focus away after a while.
    std::this_thread::sleep_for(400ms);
    return session_->activeWindow() == window && holdsFocus(window);
}

void DesktopSession::keys(const std::vector<std::string>& sequence)
{
    for (const std::string& key : sequence) {
        if (key[0] == '+')
            session_->keyDown(key.substr(1));
        else if (key[0] == '-')
            session_->keyUp(key.substr(1));
        else
            session_->tap(key);
        std::this_thread::sleep_for(80ms);
    }
}

std::optional<Rect> DesktopSession::panel()
{
    const auto window = session_->findViewable("quorvex-switcher");
    return window ? session_->rootRect(*window) : std::nullopt;
}

} // namespace e2e
