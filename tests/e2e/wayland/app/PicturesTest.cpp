// What the strip shows on sway: a picture of each window in sight, none of a
// window never on screen, and titles from other programs as plain text.
#include "tests/e2e/wayland/app/WaylandAppFixture.h"

#include <QPainter>

#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

namespace e2e::wayland {
namespace {

// The strip's panel on a screenshot: the box around the pixels of the
// screen's middle rows that are none of the terminals' colours, less its
// soft edge, where a terminal may show through.
QRect panelBox(const QImage& image, const std::map<std::string, QRgb>& colours)
{
    QRect box;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bool known = false;
            for (const auto& [title, colour] : colours)
                known = known || (line[x] | 0xff000000u) == colour;
            if (!known)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box.adjusted(40, 40, -40, -40);
}

int count(const QImage& image, const QRect& box, QRgb colour)
{
    int n = 0;
    for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x)
            n += (line[x] | 0xff000000u) == (colour | 0xff000000u) ? 1 : 0;
    }
    return n;
}

class Pictures : public WaylandApp {
protected:
    // sway puts "unseen" on workspace 2 as it appears: it is never on screen.
    Pictures() : WaylandApp({.config = "assign [title=\"^unseen$\"] workspace number 2\n"}) {}
};

TEST_F(Pictures, EachWindowInSightHasItsPictureAndOneNeverSeenHasNone)
{
    const QRgb yellow = qRgb(0xff, 0xff, 0x00);
    auto unseen = sway.terminal({.title = "unseen", .keysFile = {}, .appId = "foot", .background = "ffff00"});
    ASSERT_EQ(sway.window("unseen")->workspace, "2");
    openTerminals({"one", "two", "three"});
    ASSERT_EQ(sway.focusedWorkspace(), "1");
    launchAndWaitUntilActive();

    // Pictures come after the strip is out, never on the way to it.
    QImage image;
    QRect box;
    const auto allDrawn = [&] {
        return SwaySession::waitFor(
            [&] {
                image = shot();
                box = panelBox(image, colourOf);
                for (const auto& [title, colour] : colourOf) {
                    if (count(image, box, colour) < 2000)
                        return false;
                }
                return true;
            },
            10s);
    };
    auto held = std::make_optional(sway.hold({"-M", "logo", "-k", "Tab"}, {"-k", "Escape", "-m", "logo"}));
    ASSERT_TRUE(waitForStrip()) << quorvex.output();
    bool drawn = allDrawn();
    if (!drawn) {
        // A compositor too busy to answer within the session's bound leaves
        // a card with its icon; the next session has the picture. Said, so
        // that a run needing it is seen.
        std::printf("[pictures] not all drawn in the first session, the strip at %d,%d %dx%d; once more\n", box.x(),
                    box.y(), box.width(), box.height());
        image.save(QString::fromStdString(sway.path("first-strip.png")));
        ASSERT_TRUE(held->release());
        ASSERT_TRUE(waitUntilStripGone());
        held.emplace(sway.hold({"-M", "logo", "-k", "Tab"}, {"-k", "Escape", "-m", "logo"}));
        ASSERT_TRUE(waitForStrip()) << quorvex.output();
        drawn = allDrawn();
    }
    for (const auto& [title, colour] : colourOf)
        EXPECT_GE(count(image, box, colour), 2000) << title << " in " << box.x() << "," << box.y() << " "
                                                   << box.width() << "x" << box.height();
    EXPECT_TRUE(drawn) << quorvex.output();
    EXPECT_LT(count(image, box, yellow), 100) << "a picture of a window never on screen";
    if (!drawn || ::testing::Test::HasFailure())
        image.save(QString::fromStdString(sway.path("strip.png")));
    ASSERT_TRUE(held->release());
    ASSERT_TRUE(waitUntilStripGone());
    EXPECT_EQ(sway.focused()->title, "three");
}

// Titles are shown as the characters they are: markup that would draw an
// image, right-to-left overrides, a very long title.
TEST_F(WaylandApp, HostileTitlesAreShownAsText)
{
    // An image of a colour nothing else has: if a title were read as markup,
    // the strip would show it.
    const QRgb marker = qRgb(0x12, 0xab, 0x34);
    QImage square(64, 32, QImage::Format_RGB32);
    square.fill(marker);
    const std::string markerFile = sway.path("marker.png");
    ASSERT_TRUE(square.save(QString::fromStdString(markerFile)));
    const std::string markup = "<img src=\"file://" + markerFile + "\" width=\"400\" height=\"200\"><b>bold</b>";
    const std::string font = "<font color=\"#12ab34\" size=\"7\">\u2588\u2588\u2588\u2588\u2588\u2588</font>";
    // foot 1.16 and later refuse a title with C0 control characters (Debian
    // 13's and unstable's foot never show the window): the bidirectional
    // overrides are what a Wayland title can carry; X11's tests feed controls.
    const std::string controls = "\u202Eevil\u202C red\u200F\u2066x\u2069";
    const std::string longTitle = std::string(2000, 'L') + "\u00e9"; // foot sends 2048 bytes at most
    openTerminals({markup, font, controls, longTitle, "plain"});
    launchAndWaitUntilActive();

    KeyHold held = sway.hold({"-M", "logo", "-k", "Tab"}, {"-m", "logo"});
    ASSERT_TRUE(waitForStrip()) << quorvex.output();
    // Long enough for the pictures and every title to be drawn.
    const bool drawn = SwaySession::waitFor([&] {
        const QImage image = shot();
        const QRect box = panelBox(image, colourOf);
        for (const auto& [title, colour] : colourOf) {
            if (count(image, box, colour) < 2000)
                return false;
        }
        return true;
    });
    EXPECT_TRUE(drawn);
    const QImage image = shot();
    EXPECT_LT(count(image, image.rect(), marker), 20) << "a title was read as markup";
    ASSERT_TRUE(held.release());
    ASSERT_TRUE(sway.waitForFocus(longTitle)) << quorvex.output();
    ASSERT_TRUE(waitUntilStripGone());
    expectKeysReachOnly(longTitle);
    EXPECT_TRUE(quorvex.running()) << quorvex.output();
}

} // namespace
} // namespace e2e::wayland
