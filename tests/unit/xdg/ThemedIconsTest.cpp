// Theme icons are looked up by name only, one name at a time in idle time,
// and never while a session holds the keyboard.
#include "platform/KeyboardHold.h"
#include "platform/xdg/ThemedIcons.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::xdg::ThemedIcons;

namespace {

// Builds a throwaway theme on disk with a single icon, "editor", and makes it Qt's current theme,
// so a test can ask for one name the theme has and one it lacks.
class ThemedIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quorvex-theme-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        root_ = pattern;
        const fs::path theme = root_ / "icons" / "quorvextest";
        fs::create_directories(theme / "48x48" / "apps");
        // Qt's theme loader searches only the folders named under Directories, so this entry has
        // to match the folder made above and Size the 48 pixel image saved below.
        std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Test\nDirectories=48x48/apps\n\n"
                                                "[48x48/apps]\nSize=48\nType=Fixed\n";
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString((theme / "48x48" / "apps" / "editor.png").string())));
        QIcon::setThemeSearchPaths({QString::fromStdString((root_ / "icons").string())});
        // The theme goes by its folder name, not by the Name=Test written in its index.
        QIcon::setThemeName("quorvextest");
    }
    void TearDown() override
    {
        // The hold is set outside the fixture and would outlast it, so it is released here however
        // the test ended.
        platform::keyboardhold::set(false);
        fs::remove_all(root_);
    }

    // Runs the event loop for `ms` milliseconds, or until `done` holds.
    static bool run(int ms, const std::function<bool()>& done = [] { return false; })
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // One last check, so a condition met by the final round of events still counts.
        return done();
    }

    fs::path root_;
};

TEST_F(ThemedIconsTest, AskingNeverLooksItUpLookingUpWaitsForTheSessionsEnd)
{
    ThemedIcons icons(64);
    std::vector<std::string> resolved;
    icons.setResolvedHandler([&](const std::string& name) { resolved.push_back(name); });

    platform::keyboardhold::set(true);
    EXPECT_EQ(icons.lookup("editor").state, ThemedIcons::State::pending);
    EXPECT_EQ(icons.lookup("missing").state, ThemedIcons::State::pending);
    // With the default condition this runs the full 400 ms, giving idle work every chance to start
    // wrongly.
    run(400);
    EXPECT_TRUE(resolved.empty()) << "looked up while a session holds the keyboard";
    EXPECT_EQ(icons.lookup("editor").state, ThemedIcons::State::pending);

    platform::keyboardhold::set(false);
    // Waiting for two names covers the miss as well: "missing" is reported like "editor", and the
    // handler sees them in the order asked.
    ASSERT_TRUE(run(5000, [&] { return resolved.size() == 2; }));
    EXPECT_EQ(resolved, (std::vector<std::string>{"editor", "missing"}));
    const auto editor = icons.lookup("editor");
    EXPECT_EQ(editor.state, ThemedIcons::State::found);
    EXPECT_FALSE(editor.image.isNull());
    EXPECT_LE(editor.image.width(), 64);
    EXPECT_EQ(icons.lookup("missing").state, ThemedIcons::State::none);
}

TEST_F(ThemedIconsTest, NamesThatCouldBePathsAreNeverLookedUp)
{
    ThemedIcons icons(64);
    std::vector<std::string> resolved;
    icons.setResolvedHandler([&](const std::string& name) { resolved.push_back(name); });
    // The file exists, so a refusal can come only from the form of the name.
    const std::string file = (root_ / "icons" / "quorvextest" / "48x48" / "apps" / "editor.png").string();
    for (const std::string& name : {file, "../../../../../../../.." + file, std::string("48x48/apps/editor"),
                                    std::string(), std::string(300, 'e')}) {
        // The answer is none at once, not pending, so nothing is left for idle time to resolve.
        EXPECT_EQ(icons.lookup(name).state, ThemedIcons::State::none) << name;
    }
    run(300);
    EXPECT_TRUE(resolved.empty());
}

} // namespace
