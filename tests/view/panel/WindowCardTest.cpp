// One card: the picture fitted into its area or the placeholder, the icon and
// the two text lines, plain text only, and the animated selection look.
#include "tests/view/panel/PanelFixture.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItemGrabResult>

namespace {

using paneltest::findItem;
using paneltest::waitFor;

class WindowCard : public paneltest::PanelFixture {
protected:
    // Shows a single card for this window and returns it.
    QQuickItem* showOne(const WindowInfo& info, platform::ImageRef icon = nullptr)
    {
        if (icon)
            sim.applications.addProcess(info.ownerPID, platform::ActivationPolicy::regular, icon);
        windowManager().windows = {info};
        windowManager().selectedIndex = 0;
        show();
        return card(0);
    }
    QQuickItem* part(QQuickItem* c, const char* name) { return findItem(c, name); }
    // Positions inside the card before its selection scale.
    QPointF inCard(QQuickItem* c, const char* name) { return part(c, name)->mapToItem(part(c, "body"), QPointF(0, 0)); }
    double xInCard(QQuickItem* c, const char* name) { return inCard(c, name).x(); }
    // The whole strip as drawn, once the selection look has settled.
    QImage drawnStrip()
    {
        QTest::qWait(300);
        auto grab = controller->view()->grabToImage();
        if (!grab)
            return {};
        bool ready = false;
        QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
        if (!waitFor([&] { return ready; }))
            return {};
        return grab->image().convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(WindowCard, PictureFitsTheAreaWithItsAspectKept)
{
    struct Case {
        int width, height;
        double shownWidth, shownHeight;
    };
    const Case cases[] = {
        {2000, 500, 200, 50},   // shrunk, centred vertically
        {100, 60, 200, 120},    // enlarged to fill
        {300, 600, 60, 120},    // tall: centred horizontally
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        QQuickItem* cardItem = showOne(window(0, "App", "Title", c.width, c.height));
        ASSERT_TRUE(cardItem);
        QQuickItem* picture = part(cardItem, "picture");
        ASSERT_TRUE(picture->isVisible());
        EXPECT_FALSE(part(cardItem, "placeholder")->isVisible());
        ASSERT_TRUE(waitFor([&] { return picture->property("status").toInt() == 1; })) << "served by the provider";
        EXPECT_EQ(picture->property("sourceSize").toSize(), QSize(c.width, c.height)) << "the capture itself";
        EXPECT_DOUBLE_EQ(picture->property("paintedWidth").toDouble(), c.shownWidth);
        EXPECT_DOUBLE_EQ(picture->property("paintedHeight").toDouble(), c.shownHeight);
        EXPECT_DOUBLE_EQ(picture->width(), 200);
        EXPECT_DOUBLE_EQ(picture->height(), 120);
        EXPECT_EQ(picture->property("fillMode").toInt(), 1) << "PreserveAspectFit, centred by default";
    }
}

TEST_F(WindowCard, WithoutAPictureOrIconTheGreyPlaceholderShowsTheWindowSymbol)
{
    QQuickItem* cardItem = showOne(window(0, "App", "Title", 0, 0));
    ASSERT_TRUE(cardItem);
    EXPECT_FALSE(part(cardItem, "picture")->isVisible());
    QQuickItem* placeholder = part(cardItem, "placeholder");
    ASSERT_TRUE(placeholder->isVisible());
    EXPECT_DOUBLE_EQ(placeholder->width(), 200);
    EXPECT_DOUBLE_EQ(placeholder->height(), 120);
    EXPECT_DOUBLE_EQ(placeholder->property("radius").toDouble(), 8);
    EXPECT_FALSE(part(cardItem, "placeholderIcon")->isVisible()) << "no icon to show";
    QQuickItem* symbol = nullptr;
    for (QQuickItem* child : placeholder->childItems()) {
        if (child->property("source").toUrl() == QUrl("qrc:/symbols/macwindow.svg"))
            symbol = child;
    }
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_EQ(symbol->property("status").toInt(), 1) << "the symbol loads";
}

// A window not pictured yet (or never: on Wayland one that was never seen
// whole) is told apart by its application's icon, not a grey box alike for all.
TEST_F(WindowCard, WithoutAPictureTheApplicationsIconStandsInForIt)
{
    QQuickItem* cardItem = showOne(window(0, "App", "Title", 0, 0), platform::sim::makePicture(48, 48));
    ASSERT_TRUE(cardItem);
    ASSERT_TRUE(part(cardItem, "placeholder")->isVisible());
    QQuickItem* icon = part(cardItem, "placeholderIcon");
    ASSERT_TRUE(icon->isVisible());
    EXPECT_DOUBLE_EQ(icon->width(), 64);
    EXPECT_TRUE(waitFor([&] { return icon->property("status").toInt() == 1; })) << "served by the provider";
    for (QQuickItem* child : part(cardItem, "placeholder")->childItems()) {
        if (child != icon) {
            EXPECT_FALSE(child->isVisible()) << "the window symbol gives way to the icon";
        }
    }
}

TEST_F(WindowCard, LabelRowStartsAtTheInsetAndStretchesTheIcon)
{
    QQuickItem* noIcon = showOne(window(0, "App", "Title"));
    ASSERT_TRUE(noIcon);
    EXPECT_FALSE(part(noIcon, "appIcon")->isVisible());
    EXPECT_DOUBLE_EQ(xInCard(noIcon, "title"), 8);
    EXPECT_DOUBLE_EQ(xInCard(noIcon, "subtitle"), 8);

    // A wide icon still takes exactly 20 x 20, and the texts move past it.
    QQuickItem* withIcon = showOne(window(1, "App", "Title"), platform::sim::makePicture(30, 10));
    ASSERT_TRUE(withIcon);
    QQuickItem* icon = part(withIcon, "appIcon");
    ASSERT_TRUE(icon->isVisible());
    EXPECT_DOUBLE_EQ(icon->width(), 20);
    EXPECT_DOUBLE_EQ(icon->height(), 20);
    EXPECT_EQ(icon->property("fillMode").toInt(), 0) << "Stretch";
    EXPECT_DOUBLE_EQ(xInCard(withIcon, "appIcon"), 8);
    EXPECT_DOUBLE_EQ(xInCard(withIcon, "title"), 36);
}

TEST_F(WindowCard, TextLinesFollowTheTitle)
{
    QQuickItem* untitled = showOne(window(0, "Files", ""));
    ASSERT_TRUE(untitled);
    QQuickItem* title = part(untitled, "title");
    EXPECT_FALSE(part(untitled, "subtitle")->isVisible()) << "no second line for an empty title";
    EXPECT_DOUBLE_EQ(part(untitled, "labels")->height(), title->height()) << "one line only";
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::DemiBold);

    QQuickItem* titled = showOne(window(0, "Files", "Documents"));
    QQuickItem* subtitle = part(titled, "subtitle");
    ASSERT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->property("font").value<QFont>().pixelSize(), 10);
    EXPECT_DOUBLE_EQ(inCard(titled, "subtitle").y(), inCard(titled, "title").y() + part(titled, "title")->height() + 2);

    // Too long for one line: cut at the end with an ellipsis, still one line.
    QQuickItem* longOne = showOne(window(0, std::string(80, 'W'), std::string(200, 'x')));
    for (const char* name : {"title", "subtitle"}) {
        QQuickItem* text = part(longOne, name);
        EXPECT_TRUE(text->property("truncated").toBool()) << name;
        EXPECT_EQ(text->property("lineCount").toInt(), 1) << name;
        EXPECT_LE(xInCard(longOne, name) + text->width(), 220 - 8) << name;
    }
}

TEST_F(WindowCard, NamesAndTitlesAreShownAsTheCharactersTheyAre)
{
    const std::string markup = "<b>x</b><img src=\"file:///etc/hostname\">";
    QQuickItem* cardItem = showOne(window(0, "<b>x</b>", markup));
    ASSERT_TRUE(cardItem);
    for (const char* name : {"title", "subtitle"}) {
        QQuickItem* text = part(cardItem, name);
        EXPECT_EQ(text->property("textFormat").toInt(), 0) << name << ": PlainText";
    }
    QQuickItem* title = part(cardItem, "title");
    EXPECT_EQ(title->property("text").toString(), "<b>x</b>");
    // Laid out as eight characters, not as one bold x.
    const QFontMetricsF metrics(title->property("font").value<QFont>());
    EXPECT_NEAR(title->property("contentWidth").toDouble(), metrics.horizontalAdvance("<b>x</b>"), 1.0);
    QQuickItem* subtitle = part(cardItem, "subtitle");
    EXPECT_EQ(subtitle->property("text").toString(), QString::fromStdString(markup));
    EXPECT_TRUE(subtitle->property("truncated").toBool()) << "the literal text is longer than the line";
}

// Texts other programs control, at their worst: each stays the characters it
// is, on one line, cut at the card's edge.
TEST_F(WindowCard, HostileTextsStayLiteralOnOneElidedLine)
{
    const std::string hostile[] = {
        std::string(1024, 'L'),                                               // the longest title kept
        "\u202Eevil\u202C gnp.exe \u2066isolate\u200F",                       // bidi overrides
        "a\x01\x07\tb\x1b[31mred\x7f",                                         // control characters
        "first\nsecond\r\nthird\u2028fourth",                                  // line breaks
        "<img src=\"file:///etc/passwd\"><a href=\"x\">link</a><b>bold</b>",     // markup
        "Hi\uFFFD\uFFFD!",                                                    // what invalid UTF-8 becomes
    };
    QQuickItem* reference = showOne(window(0, "x", "x"));
    ASSERT_TRUE(reference);
    const double titleLine = part(reference, "title")->height();
    const double subtitleLine = part(reference, "subtitle")->height();
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text.substr(0, 60));
        QQuickItem* cardItem = showOne(window(0, text, text));
        ASSERT_TRUE(cardItem);
        for (const char* name : {"title", "subtitle"}) {
            QQuickItem* label = part(cardItem, name);
            EXPECT_EQ(label->property("text").toString(), QString::fromStdString(text)) << name;
            EXPECT_EQ(label->property("textFormat").toInt(), 0) << name << ": PlainText";
            EXPECT_EQ(label->property("lineCount").toInt(), 1) << name;
            // A fallback font may be a little taller; a second line is not.
            EXPECT_LT(label->height(), 1.5 * (std::string(name) == "title" ? titleLine : subtitleLine)) << name;
            EXPECT_LE(xInCard(cardItem, name) + label->width(), 220 - 8) << name;
        }
    }
}

// A title stacked deep with combining marks ("Zalgo" text) keeps to its
// card: what the texts paint outside the card's rectangle is nothing.
TEST_F(WindowCard, CombiningMarksStayInsideTheCard)
{
    QString stacked;
    for (QChar base : QStringLiteral("Zalgo")) {
        stacked += base;
        // Marks of one kind in a row stack on one another: the acutes
        // upward, the rings below downward, far past the line.
        for (int i = 0; i < 20; ++i)
            stacked += QChar(char16_t(0x0301));
        for (int i = 0; i < 20; ++i)
            stacked += QChar(char16_t(0x0325));
    }
    const std::string marks = stacked.toStdString();
    QQuickItem* plainCard = showOne(window(0, "App", ""));
    ASSERT_TRUE(plainCard);
    const QRectF cardRect = plainCard->mapRectToItem(controller->view(), QRectF(0, 0, 220, 180));
    const QImage plain = drawnStrip();
    ASSERT_TRUE(showOne(window(0, marks, marks)));
    const QImage marked = drawnStrip();
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(plain.size(), marked.size());
    // The selected card is scaled by 1.02 around its centre: its painted
    // edge lies up to about 2 points outside its rectangle, in both images alike.
    int outside = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (cardRect.contains(QPointF(x + 0.5, y + 0.5)))
                continue;
            outside += plain.pixel(x, y) != marked.pixel(x, y);
        }
    }
    EXPECT_EQ(outside, 0) << "pixels of the texts outside the card";
}

// What the lines keep is enough for real scripts: Vietnamese capitals carry
// two marks stacked above the line, and none of them is cut.
TEST_F(WindowCard, MarksOfRealScriptsAreNotCut)
{
    for (const char* text : {"\u1EA4\u1EA6\u1EA8\u1EAA\u1EAC \u1EBE\u1EC0\u1EC2\u1EC4\u1EC6", "Ti\u1EBFng Vi\u1EC7t"}) {
        SCOPED_TRACE(text);
        QQuickItem* cardItem = showOne(window(0, text, text));
        ASSERT_TRUE(cardItem);
        const QImage kept = drawnStrip();
        for (const char* line : {"titleLine", "subtitleLine"})
            part(cardItem, line)->setClip(false);
        const QImage whole = drawnStrip();
        ASSERT_FALSE(kept.isNull());
        EXPECT_TRUE(kept == whole) << "a mark was cut";
    }
}

TEST_F(WindowCard, SelectionAnimatesFillOutlineAndScaleTogether)
{
    setWindows(2);
    windowManager().selectedIndex = 0;
    ASSERT_TRUE(show());
    QQuickItem* c = card(1);
    QQuickItem* body = part(c, "body");
    QQuickItem* fill = part(c, "fill");
    QQuickItem* outline = part(c, "outline");
    const QColor accent = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    auto fillColor = [&] { return fill->property("color").value<QColor>(); };
    auto outlineColor = [&] { return outline->property("border").value<QObject*>()->property("color").value<QColor>(); };

    EXPECT_DOUBLE_EQ(body->scale(), 1.0);
    EXPECT_NEAR(fillColor().alphaF(), 0.05, 0.01);
    EXPECT_EQ(fillColor().rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(outlineColor().alpha(), 0);
    EXPECT_DOUBLE_EQ(outline->property("border").value<QObject*>()->property("width").toDouble(), 3);

    windowManager().selectedIndex = 1;
    EXPECT_DOUBLE_EQ(body->scale(), 1.0) << "animated, not switched";
    ASSERT_TRUE(waitFor([&] { return body->scale() == 1.02; }));
    ASSERT_TRUE(waitFor([&] { return outlineColor() == accent; }));
    EXPECT_EQ(fillColor().rgb(), accent.rgb());
    EXPECT_NEAR(fillColor().alphaF(), 0.3, 0.01);
    EXPECT_DOUBLE_EQ(c->width(), 220) << "scaling leaves the card's place in the row alone";

    windowManager().selectedIndex = 0;
    ASSERT_TRUE(waitFor([&] { return body->scale() == 1.0 && outlineColor().alpha() == 0; }));
    EXPECT_NEAR(fillColor().alphaF(), 0.05, 0.01);
}

TEST_F(WindowCard, RenderedPictureHasRoundedCorners)
{
    QQuickItem* cardItem = showOne(window(0, "App", "Title", 100, 60));
    ASSERT_TRUE(cardItem);
    QQuickItem* area = part(cardItem, "pictureArea");
    auto grab = area->grabToImage();
    ASSERT_TRUE(grab);
    bool ready = false;
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
    ASSERT_TRUE(waitFor([&] { return ready; }));
    const QImage image = grab->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(200, 120));
    const QColor picture(0x33, 0x66, 0xaa);
    EXPECT_EQ(image.pixelColor(100, 60).rgb(), picture.rgb());
    EXPECT_EQ(image.pixelColor(0, 60).rgb(), picture.rgb());
    EXPECT_NE(image.pixelColor(0, 0).rgb(), picture.rgb()) << "the corner is cut";
    EXPECT_NE(image.pixelColor(199, 119).rgb(), picture.rgb());
}

} // namespace
