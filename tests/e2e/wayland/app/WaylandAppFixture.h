// Quorvex itself in a private headless sway: coloured terminals that record
// every key they get, the program started as the session's user with
// nothing configured, and the strip found on screen by the pixels that are
// none of the terminals' colours.
#pragma once

#include "tests/e2e/wayland/support/SwaySession.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e::wayland {

inline const std::string activeLine = "[Quorvex] Event tap active";

class WaylandApp : public ::testing::Test {
protected:
    explicit WaylandApp(SwayOptions options = {}) : sway(std::move(options)) {}

    // A terminal per title, each with a colour of its own and a file of the
    // keys it got, then focused in the order given: the order of use is the
    // reverse, the last title first.
    void openTerminals(const std::vector<std::string>& titles)
    {
        static const std::vector<std::string> colours = {"ff0000", "00ff00", "0000ff", "ff00ff", "00ffff", "ff8000"};
        for (const auto& title : titles) {
            const std::string colour = colours[terminals.size() % colours.size()];
            const std::string keys = sway.path("keys-" + std::to_string(terminals.size()));
            terminals.push_back(sway.terminal({.title = title, .keysFile = keys, .appId = "foot", .background = colour}));
            keysFiles[title] = keys;
            colourOf[title] = QColor(QString::fromStdString("#" + colour)).rgb();
        }
        for (const auto& title : titles) {
            const auto window = sway.window(title);
            if (!window || !sway.focus(window->id) || !sway.waitForFocus(title))
                throw std::runtime_error("sway did not focus " + title);
        }
        if (!waitUntilSettled())
            throw std::runtime_error("the terminals did not fill the screen");
    }

    // Quorvex with the environment a sway session gives a program: no Qt
    // platform chosen for it, no X display.
    void launch()
    {
        std::vector<std::string> env{"QT_QPA_PLATFORM"};
        // QUORVEX_E2E_WAYLAND_DEBUG=1 puts libwayland's trace of Quorvex in its output.
        if (std::getenv("QUORVEX_E2E_WAYLAND_DEBUG"))
            env.push_back("WAYLAND_DEBUG=1");
        quorvex = sway.spawn({binary}, env);
    }

    bool printed(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return SwaySession::waitFor([&] { return quorvex.output().find(line) != std::string::npos; }, timeout);
    }

    // Setting up, not what a test checks: a failure ends the test at once.
    void launchAndWaitUntilActive()
    {
        launch();
        if (!printed(activeLine))
            throw std::runtime_error("Quorvex did not start its keyboard tap:\n" + quorvex.output());
    }

    // The keys the terminal titled `title` got, as bytes.
    std::string typed(const std::string& title) const
    {
        std::ifstream in(keysFiles.at(title));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Typed text reaches the terminal titled `title`, and no terminal got
    // anything else.
    void expectKeysReachOnly(const std::string& title)
    {
        ASSERT_TRUE(sway.keys({"after", "-k", "Return"}));
        EXPECT_TRUE(SwaySession::waitFor([&] { return typed(title) == "after\n"; }))
            << title << " got \"" << typed(title) << "\"";
        for (const auto& [other, file] : keysFiles) {
            if (other != title) {
                EXPECT_EQ(typed(other), "") << other;
            }
        }
    }

    QImage shot()
    {
        auto image = sway.screenshot();
        EXPECT_TRUE(image.has_value());
        return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
    }

    // Pixels of the screen's middle that are none of the terminals' colours:
    // the terminals' text lies at their tops, so there it is the strip.
    int strangeInTheMiddle(const QImage& image) const
    {
        if (image.isNull())
            return 0;
        const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
        int strange = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QRgb pixel = line[x] | 0xff000000u;
                bool known = false;
                for (const auto& [title, colour] : colourOf)
                    known = known || pixel == colour;
                strange += known ? 0 : 1;
            }
        }
        return strange;
    }

    // Every terminal drawn at the size sway gave it: nothing strange in the
    // middle that a strip could be mistaken for.
    bool waitUntilSettled()
    {
        return SwaySession::waitFor([&] { return strangeInTheMiddle(shot()) == 0; });
    }

    bool waitForStrip()
    {
        return SwaySession::waitFor([&] { return strangeInTheMiddle(shot()) > 20000; });
    }

    // Back to the terminals alone (a few thousand pixels: the text of a
    // small floating one).
    bool waitUntilStripGone()
    {
        return SwaySession::waitFor([&] { return strangeInTheMiddle(shot()) < 5000; });
    }

    SwaySession sway;
    std::string binary = sway.install(QUORVEX_BINARY);
    std::vector<Process> terminals;
    std::map<std::string, std::string> keysFiles;
    std::map<std::string, QRgb> colourOf;
    Process quorvex;
};

} // namespace e2e::wayland
