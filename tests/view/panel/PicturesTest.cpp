// The pictures behind the cards: keys per capture, rounded corners cut once,
// and the shadow's nine-patch.
#include "Sources/SwitcherPanel/ImageStore.h"
#include "Sources/SwitcherPanel/ShadowImage.h"
#include "Sources/SwitcherPanel/ThumbnailShape.h"
#include "platform/sim/SimWindowServer.h"

#include <gtest/gtest.h>

namespace {

TEST(ThumbnailShape, OnlyPicturesThatReachACornerAreCut)
{
    struct Case {
        QSize picture;
        bool cut;
    };
    const Case cases[] = {
        {{2000, 500}, false},  // 200 x 50, far from the corners
        {{100, 60}, true},     // fills the area exactly
        {{1280, 800}, true},   // 192 x 120: 4 in from the side, still outside the arc
        {{1000, 700}, false},  // 171 x 120: clear of the arc
        {{0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        EXPECT_EQ(thumbnailshape::reachesCorners(c.picture, 200, 120, 8), c.cut);
    }
}

TEST(ThumbnailShape, CutPictureKeepsItsSizeAndLosesOnlyTheCorners)
{
    QImage picture(100, 60, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const QImage cut = thumbnailshape::clipToArea(picture, 200, 120, 8);
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.size(), picture.size());
    EXPECT_EQ(qAlpha(cut.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(cut.pixel(99, 59)), 0);
    EXPECT_EQ(cut.pixelColor(50, 30), QColor(10, 200, 30));
    EXPECT_EQ(cut.pixelColor(0, 30), QColor(10, 200, 30));   // the straight edges stay
    EXPECT_EQ(cut.pixelColor(50, 0), QColor(10, 200, 30));

    QImage wide(2000, 500, QImage::Format_RGB32);
    EXPECT_TRUE(thumbnailshape::clipToArea(wide, 200, 120, 8).isNull());
}

TEST(ImageStore, OneKeyPerCaptureHeldWhileInUse)
{
    ImageStore store;
    const auto first = platform::sim::makePicture(200, 100);
    const auto second = platform::sim::makePicture(200, 100);

    const QString a = store.acquire("thumb", 7, first);
    EXPECT_TRUE(a.startsWith("thumb/7/"));
    EXPECT_EQ(store.acquire("thumb", 7, first), a) << "the same capture keeps its key";
    EXPECT_NE(store.acquire("thumb", 7, second), a) << "a new capture gets a new key";
    EXPECT_NE(store.acquire("icon", 7, first), a);
    EXPECT_NE(store.acquire("thumb", 8, first), a) << "the window is part of the key";
    EXPECT_TRUE(store.acquire("thumb", 7, nullptr).isEmpty());

    EXPECT_EQ(store.find(a), first) << "served without a copy";
    store.release(a);
    EXPECT_EQ(store.find(a), first) << "still one user";
    store.release(a);
    EXPECT_EQ(store.find(a), nullptr);
    // Released to the end, the same capture starts a new key.
    EXPECT_NE(store.acquire("thumb", 7, first), a);
}

TEST(ImageStore, ShapedPictureIsWorkedOutOnceAndOnlyWhenNeeded)
{
    ImageStore store;
    const auto filling = platform::sim::makePicture(100, 60);
    const auto wide = platform::sim::makePicture(2000, 500);
    const QString f = store.acquire("thumb", 1, filling);
    const QString w = store.acquire("thumb", 2, wide);

    const auto shaped = store.findShaped(f, 200, 120, 8);
    ASSERT_NE(shaped, nullptr);
    EXPECT_NE(shaped, filling);
    EXPECT_EQ(qAlpha(shaped->pixel(0, 0)), 0);
    EXPECT_EQ(store.findShaped(f, 200, 120, 8), shaped);
    EXPECT_EQ(store.findShaped(w, 200, 120, 8), wide) << "nothing to cut: the original itself";
    EXPECT_EQ(store.findShaped("thumb/3/99", 200, 120, 8), nullptr);
}

TEST(ShadowImage, BlurredRectangleSitsWhereTheBorderImageExpectsIt)
{
    const QImage shadow = shadowimage::roundedShadow(16, 30);
    const int border = 16 + 90;
    ASSERT_EQ(shadow.width(), 2 * border + 1);
    ASSERT_EQ(shadow.height(), shadow.width());
    const int mid = border;
    auto alpha = [&](int x, int y) { return qAlpha(shadow.pixel(x, y)); };
    EXPECT_EQ(alpha(mid, mid), 255);
    EXPECT_LE(alpha(0, mid), 1);
    EXPECT_LE(alpha(0, 0), 1);
    // The rectangle's edge lies 1.5 x blur in: half covered there.
    EXPECT_NEAR(alpha(45, mid), 128, 12);
    // The stretched middle matches its neighbours, so stretching shows no seam.
    EXPECT_EQ(alpha(mid - 1, mid), alpha(mid, mid));
    EXPECT_EQ(alpha(mid, 45), alpha(mid - 1, 45));
}

} // namespace
