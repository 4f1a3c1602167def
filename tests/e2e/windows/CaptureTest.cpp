// Window pictures: a covered window's last picture (its own pixels under a
// compositor), the last frame of a window that left the screen, an icon card for one never seen, nothing for
// one that is gone; one at a time and many together.
#include "tests/e2e/windows/WindowsFixture.h"
#include "platform/qt/CardPicture.h"
#include "platform/x11/connection/Xcb.h"

#include <xcb/res.h>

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

// Without a compositor a covered window shows the picture the screen gave
// while nothing covered it; under one, its own pixels.
TEST_F(Capture, CoveredWindowShowsItsLastPictureOrUnderACompositorItsOwnPixels)
{
    auto check = [&](const Client& client, std::uint32_t colour) {
        platform::ImageRef image;
        // The first frame may still be on its way to the server.
        ASSERT_TRUE(waitUntil([&] {
            image = services().windowServer().createWindowImage(client.window);
            return image && near(centreColour(*image), colour);
        })) << (image ? hex(centreColour(*image)) : "no image");
        // Fitted within the card, the window's proportions kept.
        const platform::qt::PixelSize box = platform::qt::cardBox();
        EXPECT_LE(image->width(), box.width);
        EXPECT_LE(image->height(), box.height);
        EXPECT_TRUE(image->width() == box.width || image->height() == box.height);
        EXPECT_NEAR(double(image->width()) / image->height(), 900.0 / 600.0, 0.02);
    };
    Client under = spawnTestWindow({"--title=under", "--color=" + hex(kRed), "--geometry=900x600+50+50"});
    check(under, kRed);
    Client over = spawnTestWindow({"--title=over", "--color=" + hex(kBlue), "--geometry=900x600+60+60"});
    session().activate(over.window);
    check(over, kBlue);
    check(under, kRed);

    // Quorvex started after the windows opened never saw the covered one whole.
    restartServices();
    check(over, kBlue);
    const auto unseen = services().windowServer().createWindowImage(under.window);
    ASSERT_TRUE(unseen);
    EXPECT_FALSE(near(centreColour(*unseen), kRed)) << "a card of its icon";

    auto picom = session().spawn({"picom", "--backend", "xrender", "--config", "/dev/null"});
    ASSERT_TRUE(XSession::waitFor([&] {
        auto* reply = xcb_get_selection_owner_reply(
            session().connection(),
            xcb_get_selection_owner(session().connection(), session().atom("_NET_WM_CM_S0")), nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return owned;
    })) << picom.output();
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
    EXPECT_LE(image->width(), platform::qt::cardBox().width);
    EXPECT_LE(image->height(), platform::qt::cardBox().height);
}

// Prepared together, every kind of window gets what it gets alone: its own
// pixels, its last frame, its icon card, or nothing once gone; each prepared
// picture is handed out once, and a window not prepared is taken as usual.
TEST_F(Capture, PicturesTakenTogetherAreThoseTakenOneByOne)
{
    std::vector<Client> shown;
    const std::uint32_t colours[] = {kRed, kBlue, kGreen, 0xc0c020};
    for (int i = 0; i < 4; ++i) {
        // Largest first: each later one is scaled in what the larger ones used.
        shown.push_back(spawnTestWindow({"--title=shown " + std::to_string(i), "--color=" + hex(colours[i]),
                                         "--geometry=" + std::to_string(900 - 200 * i) + "x300+" + std::to_string(40 * i) + "+0"}));
        // Seen whole on screen with its first frame drawn, before the next covers it.
        ASSERT_TRUE(waitUntil([&] {
            auto image = services().windowServer().createWindowImage(shown.back().window);
            return image && near(centreColour(*image), colours[i]);
        }));
    }
    Client minimized = spawnTestWindow({"--title=minimized", "--color=" + hex(kGreen), "--geometry=500x300+20+20"});
    Client never = spawnTestWindow({"--title=never shown", "--iconic", "--icon=16x16:ff00ff"});
    Client gone = spawnTestWindow({"--title=gone", "--color=" + hex(kRed)});
    ASSERT_TRUE(waitUntil([&] {
        auto image = services().windowServer().createWindowImage(minimized.window);
        return image && near(centreColour(*image), kGreen);
    }));
    session().minimize(minimized.window);
    ASSERT_TRUE(waitUntil([&] { return hidden(minimized.window) && hidden(never.window); }));
    gone.process.kill(SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !exists(gone.window); }));

    std::vector<std::uint32_t> all;
    for (const Client& c : shown)
        all.push_back(c.window);
    all.insert(all.end(), {minimized.window, never.window, gone.window});
    std::vector<platform::ImageRef> alone;
    for (std::uint32_t w : all)
        alone.push_back(services().windowServer().createWindowImage(w));

    // Edge to edge the window's own colour, nothing of another's.
    const auto edgesAre = [](const QImage& image, std::uint32_t colour) {
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)}) {
            if (!near(image.pixel(corner) & 0xffffff, colour))
                return false;
        }
        return true;
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(edgesAre(*alone[std::size_t(i)], colours[i])) << i;

    const auto tripsBefore = services().connection().roundTrips().total();
    services().windowServer().prepareWindowImages(all);
    EXPECT_LE(services().connection().roundTrips().total() - tripsBefore, 2u) << "pipelined, not one trip per window";
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const platform::ImageRef together = services().windowServer().createWindowImage(all[i]);
        ASSERT_EQ(together == nullptr, alone[i] == nullptr);
        if (!together)
            continue;
        EXPECT_EQ(together->size(), alone[i]->size());
        EXPECT_EQ(hex(centreColour(*together)), hex(centreColour(*alone[i])));
        if (i < 4) {
            EXPECT_TRUE(edgesAre(*together, colours[i]));
        }
    }
    EXPECT_TRUE(near(centreColour(*alone[0]), kRed));
    EXPECT_TRUE(near(centreColour(*alone[4]), kGreen)) << "the minimized window's last frame";
    EXPECT_EQ(hex(centreColour(*alone[5])), "ff00ff") << "the icon card";
    EXPECT_EQ(alone[6], nullptr) << "gone";

    // Handed out once: the next ask takes a new picture, as does a window
    // that was not prepared.
    const auto tripsAfter = services().connection().roundTrips().total();
    EXPECT_TRUE(services().windowServer().createWindowImage(all[0]));
    EXPECT_GT(services().connection().roundTrips().total(), tripsAfter);
}

// Without a compositor, a window the window manager does not list (a menu,
// a tooltip, a notification) over a client keeps its pixels out of the
// client's card: the client keeps the picture it had.
TEST_F(Capture, AnUnlistedWindowOverAClientStaysOutOfItsPicture)
{
    Client client = spawnTestWindow({"--title=under a menu", "--color=" + hex(kRed), "--geometry=600x400+50+50"});
    ASSERT_TRUE(waitUntil([&] {
        auto image = services().windowServer().createWindowImage(client.window);
        return image && near(centreColour(*image), kRed);
    }));
    const auto frame = session().rootRect(client.window);
    ASSERT_TRUE(frame);
    xcb_connection_t* c = session().connection();
    const xcb_window_t menu = xcb_generate_id(c);
    const std::uint32_t values[] = {kBlue, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, menu, session().root(), std::int16_t(frame->x + frame->width / 2 - 100),
                      std::int16_t(frame->y + frame->height / 2 - 60), 200, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, menu);
    session().sync();
    // A refresh looks at the whole desktop, and a picture asked alone too.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(entryFor(windowList(platform::windowlist::all), client.window));
        const auto image = services().windowServer().createWindowImage(client.window);
        ASSERT_TRUE(image);
        EXPECT_EQ(hex(centreColour(*image)), hex(kRed));
        waitUntil([] { return false; }, 200ms);
    }
    xcb_destroy_window(c, menu);
    session().sync();
}

// Without a compositor a window is in full view once it is activated: its
// picture is taken then, so that covered again a moment later (switching
// quickly) its card shows it rather than its icon.
TEST_F(Capture, AWindowActivatedAndThenCoveredShowsItsPicture)
{
    Client glanced =
        spawnTestWindow({"--title=glanced", "--icon=16x16:ff00ff", "--color=" + hex(kRed), "--geometry=600x400+60+60"});
    Client cover = spawnTestWindow({"--title=cover", "--color=" + hex(kBlue), "--geometry=800x600+20+20"});
    session().activate(cover.window);
    ASSERT_TRUE(waitUntil([&] { return session().activeWindow() == cover.window; }));
    // Quorvex started now has never seen the window under the cover.
    restartServices();
    const auto unseen = services().windowServer().createWindowImage(glanced.window);
    ASSERT_TRUE(unseen);
    ASSERT_EQ(hex(centreColour(*unseen)), "ff00ff");
    session().activate(glanced.window);
    ASSERT_TRUE(waitUntil([&] { return session().activeWindow() == glanced.window; }));
    // A glance at it, as a person switching quickly gives; its events are
    // handled meanwhile, as Quorvex's loop does.
    waitUntil([] { return false; }, 250ms);
    session().activate(cover.window);
    ASSERT_TRUE(waitUntil([&] { return session().activeWindow() == cover.window; }));
    session().sync();
    ASSERT_TRUE(entryFor(windowList(platform::windowlist::all), glanced.window));
    const auto image = services().windowServer().createWindowImage(glanced.window);
    ASSERT_TRUE(image);
    EXPECT_EQ(hex(centreColour(*image)), hex(kRed)) << "ff00ff is its icon";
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

namespace e2e {
namespace {

// The pixmap memory the server holds for the services' connection.
std::uint64_t pixmapBytes(platform::x11::X11Connection& conn)
{
    xcb_connection_t* c = conn.get();
    // Any number of ours names our connection.
    const std::uint32_t ours = xcb_generate_id(c);
    auto reply = platform::x11::takeReply<xcb_res_query_client_pixmap_bytes_reply_t>(
        c, xcb_res_query_client_pixmap_bytes_reply, xcb_res_query_client_pixmap_bytes(c, ours));
    return reply ? (std::uint64_t(reply->bytes_overflow) << 32) | reply->bytes : 0;
}

// Scaling one window larger than any screen leaves no large intermediate
// behind: the server's memory goes back once the picture is drawn.
TEST_F(Capture, AHugeWindowLeavesNoScalingMemoryBehind)
{
    auto& conn = services().connection();
    xcb_connection_t* c = conn.get();
    const auto before = pixmapBytes(conn);
    const int width = 4200;
    const int height = 2600;
    const xcb_pixmap_t source = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, source, conn.root(), width, height);
    const xcb_render_picture_t src = xcb_generate_id(c);
    xcb_render_create_picture(c, src, source, conn.rgb24Format(), 0, nullptr);
    const platform::qt::PixelSize card = platform::qt::cardSize(width, height);
    const xcb_pixmap_t target = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, target, conn.root(), std::uint16_t(card.width), std::uint16_t(card.height));
    const xcb_render_picture_t dst = xcb_generate_id(c);
    xcb_render_create_picture(c, dst, target, conn.rgb24Format(), 0, nullptr);
    services().downscaler().scale(src, width, height, false, dst, card.width, card.height);
    for (xcb_render_picture_t p : {src, dst})
        xcb_render_free_picture(c, p);
    for (xcb_pixmap_t p : {source, target})
        xcb_free_pixmap(c, p);
    platform::x11::sync(c);

    const auto after = pixmapBytes(conn);
    // The first halving alone (2100x1300) holds 11 MB; what is kept for
    // ordinary windows is well below that.
    EXPECT_LT(after, before + 6u * 1024 * 1024) << before << " -> " << after;
}

} // namespace
} // namespace e2e
