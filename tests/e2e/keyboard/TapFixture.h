// The keyboard tap end to end: a driver process runs the keyboard monitor on
// a private desktop while XTEST types into an xterm that records every byte
// it receives. What the tests of the tap share.
#pragma once

#include "tests/e2e/keyboard/Keymap.h"
#include "tests/e2e/support/XSession.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tapfixture {

inline const std::string activeLine = "[Quorvex] Event tap active";
inline const std::string stoppedLine = "[Quorvex] Event tap stopped";
inline const std::string failedLine =
    "[Quorvex] Failed to create event tap \u2013 accessibility permission missing or needs re-grant";
inline const std::string reenabledLine = "[Quorvex] Re-enabled event tap after system disabled it";
inline const std::string altTakenLine = "[Quorvex] Event tap inactive \u2013 Alt+Tab is taken by another program (Openbox)";

using Lines = std::vector<std::string>;

inline Lines splitLines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class KeyboardTap : public ::testing::Test {
protected:
    explicit KeyboardTap(e2e::SessionOptions options = {}) : session(std::move(options)) {}

    // An xterm in raw mode that writes every byte it is given to a file.
    void openRecorder()
    {
        recordPath = session.home() + "/typed";
        recorder = session.spawn({"xterm", "-title", "recorder", "-e", "sh", "-c",
                                  "stty raw -echo; exec dd bs=1 of='" + recordPath + "' 2>/dev/null"});
        ASSERT_TRUE(e2e::XSession::waitFor([&] {
            auto w = session.findClient("XTerm", "recorder");
            return w && session.activeWindow() == *w && std::filesystem::exists(recordPath);
        })) << "the recorder did not come up focused";
    }

    // Types `marker` and returns everything the recorder got up to it.
    std::string typedThrough(const std::string& marker)
    {
        session.tap(marker);
        std::string text;
        const bool arrived = e2e::XSession::waitFor([&] {
            std::ifstream in(recordPath, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            return !text.empty() && text.back() == marker.back();
        });
        EXPECT_TRUE(arrived) << "marker " << marker << " never reached the recorder; got '" << text << "'";
        return text;
    }

    void startDriver(const Lines& modifiers)
    {
        Lines argv = {QUORVEX_TAP_DRIVER};
        argv.insert(argv.end(), modifiers.begin(), modifiers.end());
        driver = session.spawn(argv, {"QT_QPA_PLATFORM=offscreen"});
    }

    Lines output() const { return splitLines(driver.output()); }

    Lines notifications() const
    {
        Lines out;
        for (const auto& line : output()) {
            if (line.starts_with("notify "))
                out.push_back(line.substr(7));
        }
        return out;
    }

    std::size_t count(const std::string& line) const
    {
        std::size_t n = 0;
        for (const auto& l : output())
            n += l == line;
        return n;
    }

    // Waits until `line` has been printed `times` times in all.
    bool waitForLine(const std::string& line, std::size_t times = 1)
    {
        return e2e::XSession::waitFor([&] { return count(line) >= times || !driver.running(); }) && count(line) >= times;
    }

    bool waitForNotifications(std::size_t n)
    {
        return e2e::XSession::waitFor([&] { return notifications().size() >= n; });
    }

    bool waitForNotificationsWithin(std::size_t n, std::chrono::milliseconds timeout)
    {
        return e2e::XSession::waitFor([&] { return notifications().size() >= n; }, timeout);
    }

    // Modifier held, Tab: the first notification of a gesture. Once it is
    // printed the tap holds the keyboard for the rest of the gesture.
    void openGesture(const std::string& modifier, std::size_t notificationsBefore, bool shift = false)
    {
        session.keyDown(modifier);
        if (shift)
            session.keyDown("Shift_L");
        session.tap("Tab");
        if (shift)
            session.keyUp("Shift_L");
        ASSERT_TRUE(waitForNotifications(notificationsBefore + 1)) << driver.output();
    }

    // Several XTEST key events in one flush, as a quick hand makes them:
    // "+Tab" presses, "-Tab" releases.
    void flick(const std::vector<std::string>& strokes)
    {
        for (const std::string& s : strokes)
            xcb_test_fake_input(session.connection(), s[0] == '+' ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
                                session.keycode(s.substr(1)), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        session.sync();
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "driver output:\n" << driver.output();
    }

    e2e::XSession session;
    std::string recordPath;
    e2e::Process recorder;
    e2e::Process driver;
};

} // namespace tapfixture
