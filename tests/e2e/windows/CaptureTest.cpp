// Window pictures: a covered window's own pixels, the last frame of a
// window that left the screen, an icon card for one never seen, nothing for
// one that is gone.
#include "WindowsFixture.h"

#include <csignal>

using namespace std::chrono_literals;

namespace e2e {
namespace {

using Capture = WindowsFixture;

constexpr std::uint32_t kRed = 0xd02020;
constexpr std::uint32_t kBlue = 0x2040d0;
constexpr std::uint32_t kGreen = 0x20b040;

bool near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 8)
            return false;
    }
    return true;
}

std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", v);
    return buf;
}

TEST_F(Capture, CoveredWindowShowsItsOwnPixelsAtCardSize)
{
    Client under = spawnTestWindow({"--title=under", "--color=" + hex(kRed), "--geometry=900x600+50+50"});
    Client over = spawnTestWindow({"--title=over", "--color=" + hex(kBlue), "--geometry=900x600+60+60"});
    session().activate(over.window);

    auto check = [&](const Client& client, std::uint32_t colour) {
        platform::ImageRef image;
        // The first frame may still be on its way to the server.
        ASSERT_TRUE(waitUntil([&] {
            image = services().windowServer().createWindowImage(client.window);
            return image && near(centreColour(*image), colour);
        })) << (image ? hex(centreColour(*image)) : "no image");
        // Fitted within the card, the window's proportions kept.
        EXPECT_LE(image->width(), 400);
        EXPECT_LE(image->height(), 240);
        EXPECT_TRUE(image->width() == 400 || image->height() == 240);
        EXPECT_NEAR(double(image->width()) / image->height(), 900.0 / 600.0, 0.02);
    };
    check(under, kRed);
    check(over, kBlue);
    // Quorvex started after the windows opened sees them just the same.
    restartServices();
    check(under, kRed);
    check(over, kBlue);
}

TEST_F(Capture, WindowsSeenOnScreenKeepTheirLastFrameOnceOffScreen)
{
    struct Case {
        std::string name;
        std::function<void(WindowsFixture&, xcb_window_t)> leave;
    };
    const std::vector<Case> cases{
        {"minimized", [](WindowsFixture& f, xcb_window_t w) { f.session().minimize(w); }},
        {"other desktop", [](WindowsFixture& f, xcb_window_t w) { f.session().moveToDesktop(w, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client = spawnTestWindow({"--title=" + c.name, "--color=" + hex(kGreen), "--geometry=500x300+20+20"});
        // Seen on screen: its picture is live.
        ASSERT_TRUE(waitUntil([&] {
            auto image = services().windowServer().createWindowImage(client.window);
            return image && near(centreColour(*image), kGreen);
        }));
        c.leave(*this, client.window);
        ASSERT_TRUE(waitUntil([&] {
            const platform::List all = windowList(platform::windowlist::all);
            auto entry = entryFor(all, client.window);
            return entry && entry->at(platform::windowkey::isOnScreen).asBool() == false;
        }));
        const auto image = services().windowServer().createWindowImage(client.window);
        ASSERT_TRUE(image);
        EXPECT_EQ(hex(centreColour(*image)), hex(kGreen));
    }
}

TEST_F(Capture, WindowNeverSeenGetsACardOfItsIcon)
{
    Client client = spawnTestWindow({"--title=never shown", "--iconic", "--icon=16x16:ff00ff", "--geometry=600x300+0+0"});
    ASSERT_TRUE(waitUntil([&] { return hidden(client.window); }));
    const auto image = services().windowServer().createWindowImage(client.window);
    ASSERT_TRUE(image);
    EXPECT_EQ(hex(centreColour(*image)), "ff00ff");
    EXPECT_LE(image->width(), 400);
    EXPECT_LE(image->height(), 240);
}

TEST_F(Capture, WindowDestroyedBeforeCaptureGivesNothing)
{
    Client client = spawnTestWindow({"--title=short lived", "--color=" + hex(kRed)});
    ASSERT_TRUE(services().windowServer().createWindowImage(client.window));
    // Listed once, then gone before the picture is asked for.
    ASSERT_TRUE(entryFor(windowList(platform::windowlist::all), client.window) != nullptr);
    client.process.kill(SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !exists(client.window); }));
    EXPECT_FALSE(services().windowServer().createWindowImage(client.window));

    // The other services answer with errors, not stale facts.
    platform::Value out;
    auto app = services().accessibility().createApplication(client.process.pid());
    EXPECT_NE(services().accessibility().copyAttributeValue(app, "AXWindows", out), platform::axerror::success);
    EXPECT_FALSE(services().applications().runningApplication(client.process.pid()));
}

} // namespace
} // namespace e2e
