// A private X desktop for one end-to-end test: Xvfb on a free display,
// openbox, a temporary HOME, child processes that die with the test, and an
// XCB connection to drive the keyboard (XTEST) and read what happened.
#pragma once

#include <xcb/xcb.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A child process; killed (SIGTERM, then SIGKILL) when destroyed.
class Process {
public:
    Process() = default;
    Process(pid_t pid, std::string outputPath) : pid_(pid), outputPath_(std::move(outputPath)) {}
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    pid_t pid() const { return pid_; }
    bool running();
    // Everything the process wrote to stdout and stderr so far.
    std::string output() const;
    void kill(int signal);
    // Exit status, or none if it did not end within `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::string outputPath_;
    std::optional<int> status_;
};

// Starts `argv` in a process group of its own with stdout and stderr to
// `outputPath` and stdin from /dev/null; in `env`, "NAME=value" sets a
// variable and a bare "NAME" removes it. `keepFd` stays open (-1: none).
pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath, int keepFd);

struct SessionOptions {
    int width = 1280;
    int height = 800;
    bool windowManager = true;
    // Appended to openbox's rc.xml keyboard section, e.g. extra bindings.
    std::string openboxKeybinds;
    // "openbox" or "icewm" (which holds the Super key for its menu).
    std::string windowManagerProgram = "openbox";
    // Another window manager instead of openbox (argv); "{home}" in an
    // argument stands for the session's HOME, where its configuration goes.
    std::vector<std::string> windowManagerCommand;
    // Writes the window manager's configuration into HOME before it starts.
    std::function<void(const std::string& home)> prepareHome;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class XSession {
public:
    explicit XSession(SessionOptions options = {});
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }
    const std::string& home() const { return home_; }
    xcb_connection_t* connection() const { return conn_; }
    xcb_window_t root() const { return root_; }

    // Starts a program on this display with the session's HOME; in
    // `extraEnv`, "NAME=value" sets a variable and a bare "NAME" removes it.
    Process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

    // Ends the X server at once, as when it crashes.
    void stopServer();

    // Polls until `done` holds or `timeout` passes.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // XTEST keyboard, by keysym name ("Super_L", "Tab", "Escape", "a").
    void keyDown(const std::string& keysym);
    void keyUp(const std::string& keysym);
    void tap(const std::string& keysym);
    xcb_keycode_t keycode(const std::string& keysym);
    void sync();
    void click(int x, int y);

    // EWMH and ICCCM reads.
    xcb_window_t activeWindow();
    std::vector<xcb_window_t> clientListStacking();
    std::vector<xcb_window_t> clientList();
    std::string wmClass(xcb_window_t window);      // the class part
    std::string wmInstance(xcb_window_t window);   // the instance part
    std::string wmName(xcb_window_t window);    // _NET_WM_NAME or WM_NAME
    std::optional<std::uint32_t> cardinal(xcb_window_t window, const std::string& property);
    std::vector<std::uint32_t> atomList(xcb_window_t window, const std::string& property);
    xcb_atom_t atom(const std::string& name);
    xcb_window_t focusedWindow();
    // The managed client whose WM_CLASS class is `cls` and title `title` (empty: any).
    std::optional<xcb_window_t> findClient(const std::string& cls, const std::string& title = {});
    // A viewable window anywhere in the tree (a top-level, or a client inside
    // its frame) whose WM_CLASS instance is `instance`, e.g. the panel's
    // "quorvex-switcher", which no window manager lists.
    std::optional<xcb_window_t> findViewable(const std::string& instance);
    // Where a window lies, in root coordinates.
    std::optional<Rect> rootRect(xcb_window_t window);
    // Client messages to the window manager.
    void setCurrentDesktop(std::uint32_t desktop);
    void moveToDesktop(xcb_window_t window, std::uint32_t desktop);
    void minimize(xcb_window_t window);
    void activate(xcb_window_t window);
    // Whether another client can take the keyboard right now.
    bool keyboardGrabbable();
    // Screenshot of the root window as PNG (ImageMagick's import).
    bool screenshot(const std::string& path);

private:
    bool waitUntilManaging();
    void settleKeyboardDevice();

    SessionOptions options_;
    std::string home_;
    std::string display_;
    Process xvfb_;
    Process wm_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
};

} // namespace e2e
