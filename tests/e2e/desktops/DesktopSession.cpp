// The window managers of the matrix and a desktop session under one of them.
#include "tests/e2e/desktops/DesktopSession.h"


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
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
        {"openbox", "openbox", {}, {}, true, {}, 0, {}},
        {"openbox with picom", "openbox", {}, {"picom", "--backend", "xrender", "--config", "/dev/null"}, true, {}, 0,
         {}},
        {"xfwm4", "xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off"}, {}, true, {}, 0, {}},
        {"xfwm4 with its compositor", "xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=on"}, {}, true, {}, 0,
         {}},
        {"i3", "i3", {"i3", "-c", "{home}/.config/i3/config"}, {}, false, {}, 0, {}},
        {"fluxbox", "fluxbox", {"fluxbox"}, {}, true, {}, 0, {}},
        {"IceWM", "icewm", {"icewm"}, {}, true, {}, 0, {}},
        {"marco", "marco", {"dbus-run-session", "--", "marco", "--sm-disable", "--no-composite"}, {}, true, {}, 0, {}},
        // bspwm binds no keys: its bspwmrc starts sxhkd, which reads an
        // sxhkdrc like bspwm's example, where Super+Alt+Shift+l comes after Tab.
        {"bspwm with sxhkd", "bspwm", {"bspwm"}, {}, false, {},
         XCB_MOD_MASK_4 | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, "l"},
        // Debian's autostart binds its keys through herbstclient, Alt+i last.
        {"herbstluftwm", "herbstluftwm", {"herbstluftwm"}, {}, true, {}, XCB_MOD_MASK_1, "i"},
        {"JWM", "jwm", {"jwm"}, {}, true, {}, 0, {}},
        {"awesome", "awesome", {"awesome"}, {}, true, {}, XCB_MOD_MASK_4, "Return"},
        {"Window Maker", "wmaker", {"wmaker"}, {}, true, {}, 0, {}},
    };
}

void prepareHome(const WindowManagerCase& wm, const std::string& home)
{
    if (wm.command == "bspwm") {
        // The bindings of bspwm's example sxhkdrc, which its README has users
        // copy. Written out here because the example lives under
        // /usr/share/doc, which slim Debian images leave out. sxhkd is
        // started for this display alone (the example skips it when any
        // sxhkd runs on the machine).
        fs::create_directories(fs::path(home) / ".config" / "sxhkd");
        fs::create_directories(fs::path(home) / ".config" / "bspwm");
        std::ofstream(fs::path(home) / ".config" / "sxhkd" / "sxhkdrc") << R"(super + Return
	urxvt
super + @space
	dmenu_run
super + Escape
	pkill -USR1 -x sxhkd
super + alt + {q,r}
	bspc {quit,wm -r}
super + {_,shift + }w
	bspc node -{c,k}
super + {t,shift + t,s,f}
	bspc node -t {tiled,pseudo_tiled,floating,fullscreen}
super + {_,shift + }{h,j,k,l}
	bspc node -{f,s} {west,south,north,east}
super + {_,shift + }c
	bspc node -f {next,prev}.local.!hidden.window
super + {grave,Tab}
	bspc {node,desktop} -f last
super + {_,shift + }{1-9,0}
	bspc {desktop -f,node -d} '^{1-9,10}'
super + alt + {h,j,k,l}
	bspc node -z {left -20 0,bottom 0 20,top 0 -20,right 20 0}
super + alt + shift + {h,j,k,l}
	bspc node -z {right -20 0,top 0 20,bottom 0 -20,left 20 0}
)";
        const fs::path rc = fs::path(home) / ".config" / "bspwm" / "bspwmrc";
        // sxhkd refuses to start without SHELL, which a login sets and a
        // bare CI container may not.
        std::ofstream(rc) << R"(#! /bin/sh
SHELL="${SHELL:-/bin/sh}" sxhkd &
bspc monitor -d I II III IV V VI VII VIII IX X
bspc config border_width 2
bspc config window_gap 12
)";
        fs::permissions(rc, fs::perms::owner_all, fs::perm_options::add);
        return;
    }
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
    if (!wm.readyKey.empty()
        && !XSession::waitFor([&] { return !grabbable(wm.readyMask, wm.readyKey); }, 20s))
        throw std::runtime_error(wm.name + " bound none of its keys");
}

bool DesktopSession::grabbable(std::uint16_t mask, const std::string& key)
{
    xcb_connection_t* c = session_->connection();
    const xcb_keycode_t code = session_->keycode(key);
    xcb_void_cookie_t cookie
        = xcb_grab_key_checked(c, 0, session_->root(), mask, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    if (ok)
        xcb_ungrab_key(c, code, session_->root(), mask);
    xcb_flush(c);
    return ok;
}

DesktopSession::FreeModifiers DesktopSession::freeModifiers()
{
    auto probe = [&](std::uint16_t mask, const char* left, const char* right) {
        // A key held alone is grabbed without modifiers, or with its own.
        auto keyFree = [&](const char* name) { return grabbable(0, name) && grabbable(mask, name); };
        return Modifier{grabbable(mask, "Tab"), keyFree(left) && keyFree(right)};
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
    XSession::waitFor([&] { return (window = session_->findClient("XTerm", title)).has_value(); }, 30s);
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
        XSession::waitFor([&] { return session_->cardinal(window, "_NET_WM_DESKTOP") == desktop; }, 15s);
        return;
    }
    // Window Maker starts with one workspace and adds the next when it is shown.
    const xcb_window_t root = session_->root();
    if (session_->cardinal(root, "_NET_NUMBER_OF_DESKTOPS").value_or(0) <= desktop) {
        const std::uint32_t current = session_->cardinal(root, "_NET_CURRENT_DESKTOP").value_or(0);
        showDesktop(desktop);
        showDesktop(current);
    }
    session_->moveToDesktop(window, desktop);
}

void DesktopSession::showDesktop(std::uint32_t desktop)
{
    session_->setCurrentDesktop(desktop);
    XSession::waitFor(
        [&] { return session_->cardinal(session_->root(), "_NET_CURRENT_DESKTOP") == desktop; }, 15s);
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
