// A private desktop under one of the window managers people use, with
// Quorvex running on it and helpers to open, arrange and switch windows.
#pragma once

#include "tests/e2e/support/XSession.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct WindowManagerCase {
    std::string name;      // as the README table names it
    std::string command;   // the program, for the log
    // Started in the session; "{home}" stands for its HOME.
    std::vector<std::string> argv;
    // A compositor started beside it, or none.
    std::vector<std::string> compositor;
    bool canMinimize = true;
    // Lines added to the window manager's own settings file (fluxbox: init).
    std::string extraSettings;
    // A combination its configuration binds after Tab (X modifier mask and
    // keysym name): where keys are bound by a program or script that runs
    // after the window manager announces itself, the session waits for it.
    std::uint16_t readyMask = 0;
    std::string readyKey;
};

inline void PrintTo(const WindowManagerCase& wm, std::ostream* os) { *os << wm.name; }

// Every window manager of the matrix, with the configuration it gets.
std::vector<WindowManagerCase> windowManagerCases();
// Writes what the window manager reads from HOME before it starts.
void prepareHome(const WindowManagerCase& wm, const std::string& home);

class DesktopSession {
public:
    DesktopSession(const WindowManagerCase& wm, SessionOptions options = {});

    XSession& x() { return *session_; }

    // Super, Alt and Ctrl: whether another client holds the modifier with
    // Tab, or the modifier key alone (IceWM opens its menu with Super);
    // Quorvex needs both.
    struct Modifier {
        bool tabFree = false;
        bool keyFree = false;
        bool usable() const { return tabFree && keyFree; }
    };
    struct FreeModifiers {
        Modifier super, alt, ctrl;
    };
    FreeModifiers freeModifiers();

    // Launches Quorvex with this modifier ("Command", "Option", "Control")
    // and waits until its keys are taken.
    bool launch(const std::string& modifier, const std::vector<std::string>& env = {});
    Process& quorvex() { return quorvex_; }

    // An xterm with this title, mapped and managed; `geometry` as xterm takes it.
    xcb_window_t openTerminal(const std::string& title, const std::string& geometry = "60x15");
    // A test window (tests/e2e/clients/testwindow) with these options, mapped and managed.
    xcb_window_t openTestWindow(const std::vector<std::string>& options);
    // Moves a window to another desktop (workspace), the way the window manager understands.
    void moveToDesktop(xcb_window_t window, const std::string& title, std::uint32_t desktop);
    void showDesktop(std::uint32_t desktop);
    // Waits until `window` is the active window and holds the keyboard focus.
    bool focusLandsOn(xcb_window_t window, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    bool holdsFocus(xcb_window_t window);

    // Keys: "+Key" down, "-Key" up, "Key" tap, with a pause after each.
    void keys(const std::vector<std::string>& sequence);
    // The switcher panel while it is shown.
    std::optional<Rect> panel();

private:
    // Whether this client could grab the key with these modifiers on the root.
    bool grabbable(std::uint16_t mask, const std::string& key);

    WindowManagerCase wm_;
    std::unique_ptr<XSession> session_;
    std::vector<Process> clients_;
    Process compositor_;
    Process quorvex_;
};

} // namespace e2e
