// A private desktop with the X11 window services attached, and helpers to
// start clients and read what the services report about them.
#pragma once

#include "tests/e2e/support/XSession.h"
#include "platform/x11/services/WindowServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Client {
    Process process;
    xcb_window_t window = 0;
};

class WindowsFixture : public ::testing::Test {
public:
    XSession& session() { return *session_; }
    platform::x11::WindowServices& services() { return *services_; }

protected:
    void SetUp() override { start({}); }
    // Replaces the desktop (and the services on it) with one made with `options`.
    void start(SessionOptions options);
    // New services on the same desktop, as when Quorvex starts after the windows.
    void restartServices();

    // Our test client with these arguments, once the window manager manages it.
    Client spawnTestWindow(const std::vector<std::string>& args);
    // A stock client, found by its class and title once managed.
    Client spawnStock(const std::vector<std::string>& argv, const std::string& cls, const std::string& title);

    // Polls `done` while the services' events are handled.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    platform::List windowList(std::uint32_t option);
    // The entry for `window` in the list, or null.
    static const platform::Dict* entryFor(const platform::List& list, xcb_window_t window);
    // The windows of `list` that are among `ours`, in list order.
    static std::vector<xcb_window_t> onlyOurs(const platform::List& list, const std::vector<xcb_window_t>& ours);
    bool hidden(xcb_window_t window);
    // Whether the client still exists on the server.
    bool exists(xcb_window_t window);

private:
    std::unique_ptr<XSession> session_;
    std::unique_ptr<platform::x11::WindowServices> services_;
};

// Reads a key of a window-list entry.
std::optional<double> number(const platform::Dict& entry, const char* key);
std::string text(const platform::Dict& entry, const char* key);
std::optional<platform::Rect> bounds(const platform::Dict& entry);

// The colour at the centre of an image, as 0xRRGGBB.
std::uint32_t centreColour(const QImage& image);

} // namespace e2e
