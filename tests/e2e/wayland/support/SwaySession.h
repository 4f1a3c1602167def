// A private sway desktop for one end-to-end test: a headless sway with a
// configuration of the test's own, its runtime directory, clients that run as
// the session's user, keys through the virtual keyboard (wtype), the tree read
// over sway's IPC and screenshots (grim). sway refuses root, so when the test
// runs as root the session and every client run as nobody.
#pragma once

#include "tests/e2e/support/XSession.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e::wayland {

struct SwayOptions {
    int width = 1920;
    int height = 1080;
    // Appended to the session's configuration, e.g. a binding of its own.
    std::string config;
};

// A window as sway's tree tells it.
struct SwayWindow {
    std::int64_t id = 0; // sway's container id
    std::string appId;
    std::string title;
    std::int32_t pid = 0;
    Rect rect;
    std::string workspace; // "__i3_scratch" for the scratchpad
    std::string output;
    bool focused = false;
    bool visible = false;
};

struct TerminalOptions {
    std::string title; // any text, shown as it is
    // Where the keys typed into it go (one byte per key, as they come); none: nowhere.
    std::string keysFile;
    std::string appId = "foot";
    // A background colour as "rrggbb", so its picture is told apart from others'.
    std::string background;
};

// Keys held down by a wtype that waits: the keys before the wait are pressed
// at once, the rest when release() is called (or when this is destroyed).
class KeyHold {
public:
    KeyHold(Process process, int gate) : process_(std::move(process)), gate_(gate) {}
    KeyHold(KeyHold&& other) noexcept;
    KeyHold& operator=(KeyHold&&) = delete;
    ~KeyHold();

    // Sends the rest of the keys; true once wtype has sent them all.
    bool release();
    // Whether wtype is still waiting (it has started and not failed).
    bool holding() { return process_.running() && gate_ >= 0; }

private:
    Process process_;
    int gate_ = -1;
};

class SwaySession {
public:
    explicit SwaySession(SwayOptions options = {});
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // The session's own directory: XDG_RUNTIME_DIR, and HOME below it.
    const std::string& runtimeDir() const { return runtimeDir_; }
    const std::string& home() const { return home_; }
    const std::string& waylandDisplay() const { return waylandDisplay_; }
    const std::string& swaySocket() const { return swaySocket_; }
    // What a client of this session sees in its environment.
    std::vector<std::string> environment() const;

    // Starts a program in this session as the session's user; in
    // `extraEnv`, "NAME=value" sets a variable and a bare "NAME" leaves it out.
    Process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
    // Runs a program as spawn() does and returns its exit status and output.
    std::pair<std::optional<int>, std::string> run(const std::vector<std::string>& argv,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // A foot terminal running `cat`. Waits until sway shows it; throws if it never does.
    Process terminal(const TerminalOptions& options);
    Process terminal(const std::string& title, const std::string& keysFile = {})
    {
        return terminal(TerminalOptions{.title = title, .keysFile = keysFile, .appId = "foot", .background = {}});
    }

    // Copies a file (a program of the build, a fixture) into the session's
    // directory, readable by the session's user, and returns the new path.
    // The build directory may be out of that user's reach (a checkout under
    // /root), so programs run from here.
    std::string install(const std::string& path);
    // Writes `text` to `name` below the session's directory (parents made
    // as needed), all of it the session's user's; returns the full path.
    std::string writeFile(const std::string& name, const std::string& text);
    // The path of a file the session's user may create in its directory.
    std::string path(const std::string& name) const { return runtimeDir_ + "/" + name; }

    // sway's IPC through swaymsg: a command ("workspace 2", "[con_id=5] focus"), true when sway did it.
    bool command(const std::string& command);
    // Every window in sway's tree, the scratchpad's too, in tree order.
    std::vector<SwayWindow> windows();
    std::optional<SwayWindow> window(const std::string& title);
    std::optional<SwayWindow> focused();
    std::string focusedWorkspace();
    bool focus(std::int64_t id);
    bool moveToWorkspace(std::int64_t id, const std::string& workspace);
    bool moveToScratchpad(std::int64_t id);
    // Polls until sway focuses the window titled `title`.
    bool waitForFocus(const std::string& title, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // wtype with these arguments, e.g. {"-M", "logo", "-k", "Tab", "-m", "logo"};
    // true once all were sent.
    bool keys(const std::vector<std::string>& wtypeArgs);
    // Presses `before` now and holds it until the KeyHold sends `after`.
    KeyHold hold(const std::vector<std::string>& before, const std::vector<std::string>& after);

    // A left click at (x, y) of the layout through a pointer that exists for
    // the click alone (the headless seat has none); true once it was made.
    bool click(int x, int y);

    // A screenshot of the whole layout (grim), or none if grim failed.
    std::optional<QImage> screenshot();

    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return XSession::waitFor(done, timeout);
    }

private:
    void start();
    std::vector<std::string> asSessionUser(const std::vector<std::string>& argv,
                                           const std::vector<std::string>& extraEnv) const;
    std::string logPath();

    SwayOptions options_;
    std::string runtimeDir_;
    std::string home_;
    std::string waylandDisplay_;
    std::string swaySocket_;
    Process sway_;
    // The session's own keyboard, there from start to end as a real one is.
    std::optional<KeyHold> keyboard_;
    int logCounter_ = 0;
};

} // namespace e2e::wayland
