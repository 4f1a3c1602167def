// A click on a card on Wayland: the overlay holds the keyboard, the pointer
// still reaches it, and the card clicked is the window chosen.
#include "tests/e2e/wayland/app/WaylandAppFixture.h"

#include <cstdlib>

namespace e2e::wayland {
namespace {

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 16 && std::abs(qGreen(a) - qGreen(b)) <= 16
        && std::abs(qBlue(a) - qBlue(b)) <= 16;
}

// The middle of the pixels of about `colour` (a picture is scaled) in the
// rows the strip covers, outside `away` (where that window itself shows):
// the card of that window.
std::optional<QPoint> cardOf(const QImage& image, QRgb colour, const Rect& away)
{
    long long sumX = 0;
    long long sumY = 0;
    long long count = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool inWindow = x >= away.x && x < away.x + away.width && y >= away.y && y < away.y + away.height;
            if (!inWindow && near(line[x], colour)) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count < 200)
        return std::nullopt;
    return QPoint(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
}

TEST_F(WaylandApp, AClickOnACardChoosesItsWindow)
{
    openTerminals({"one", "two", "three"});
    launchAndWaitUntilActive();
    const Rect oneRect = sway.window("one")->rect;
    KeyHold held = sway.hold({"-M", "logo", "-k", "Tab"}, {"-m", "logo"});
    ASSERT_TRUE(waitForStrip()) << quorvex.output();

    // The strip opens on "two"; "one" is the card at its far end.
    std::optional<QPoint> card;
    ASSERT_TRUE(SwaySession::waitFor([&] { return (card = cardOf(shot(), colourOf["one"], oneRect)).has_value(); }))
        << "no card of \"one\" in the strip";
    ASSERT_TRUE(sway.click(card->x(), card->y()));
    EXPECT_TRUE(sway.waitForFocus("one")) << quorvex.output();
    EXPECT_TRUE(waitUntilStripGone()) << "the click ended the session while Super was held";

    ASSERT_TRUE(held.release());
    EXPECT_EQ(sway.focused().value_or(SwayWindow{}).title, "one");
    expectKeysReachOnly("one");
}

} // namespace
} // namespace e2e::wayland
