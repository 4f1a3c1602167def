// Property values written by other programs cannot be trusted: lying icon
// sizes, invalid UTF-8, Latin-1 names, absurd lengths, missing classes.
#include "tests/e2e/windows/WindowsFixture.h"
#include "platform/x11/clients/NetWmIcon.h"
#include "platform/x11/clients/PropertyText.h"

namespace key = platform::windowkey;

namespace e2e {
namespace {

using HostileProperties = WindowsFixture;

std::string repeated(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST_F(HostileProperties, TitlesAndOwnerNamesAreDecodedSafely)
{
    struct Case {
        std::vector<std::string> args;
        std::string title;
        std::string owner;
    };
    const std::string longTitle = repeated("é", 5000);
    const std::vector<Case> cases{
        // Each invalid byte becomes U+FFFD; the valid ones around stay.
        {{"--title-hex=4869fffe21", "--class=a,Alpha"}, "Hi\xEF\xBF\xBD\xEF\xBF\xBD!", "Alpha"},
        // An overlong encoding of '/' is invalid too.
        {{"--title-hex=2fc0af2f", "--class=a,Alpha"}, "/\xEF\xBF\xBD\xEF\xBF\xBD/", "Alpha"},
        // WM_NAME alone is Latin-1.
        {{"--wm-name-hex=436166e9", "--class=a,Alpha"}, "Caf\xC3\xA9", "Alpha"},
        // Cut to 1024 characters, never inside one.
        {{"--title=" + longTitle, "--class=a,Alpha"}, repeated("é", 1024), "Alpha"},
        // No class part: the process's own name stands in.
        {{"--title=classless", "--class="}, "classless", "testwindow"},
    };
    std::vector<Client> clients;
    for (const Case& c : cases)
        clients.push_back(spawnTestWindow(c.args));
    const platform::List list = windowList(platform::windowlist::all);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const platform::Dict* entry = entryFor(list, clients[i].window);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(text(*entry, key::name), cases[i].title);
        EXPECT_EQ(text(*entry, key::ownerName), cases[i].owner);
        // The accessibility title agrees with the list.
        platform::Value title;
        auto& ax = services().accessibility();
        platform::Value windows;
        ASSERT_EQ(ax.copyAttributeValue(ax.createApplication(clients[i].process.pid()), "AXWindows", windows), 0);
        ASSERT_TRUE(windows.asList() && windows.asList()->size() == 1);
        ASSERT_EQ(ax.copyAttributeValue(windows.asList()->front().asAXElement(), "AXTitle", title), 0);
        EXPECT_EQ(title.asString() ? *title.asString() : "", cases[i].title);
    }
}

TEST(PropertyText, CompoundTextSegments)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xE9", "caf\xC3\xA9"},                                           // Latin-1 by default
        {"Notes \x1b%G\xE2\x80\x94\x1b%@ plan", "Notes \xE2\x80\x94 plan"}, // xterm's UTF-8 segment
        {"\x1b%G\xFF\x1b%@ok", "\xEF\xBF\xBDok"},                          // invalid UTF-8 replaced
        {"x\x1b%G", "x"},                                                    // segment cut short
        {"y\x1b", "y"},                                                      // lone ESC at the end
        {std::string("z\0\0", 3), "z"},
        // What xterm sets, byte for byte: Greek in ISO 8859-7, Japanese in JIS X 0208 (GL).
        {"\x1b-F\xc5\xeb\xeb\xe7\xed\xe9\xea\xdc \x1b$(BF|K\\8l", "Ελληνικά 日本語"},
        // Cyrillic in ISO 8859-5, Hebrew in a UTF-8 segment.
        {"\x1b-L\xbf\xe0\xd8\xd2\xd5\xe2 \x1b%G\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\x1b%@", "Привет שלום"},
        // Korean (KS C 5601) and Chinese (GB 2312) in GL, back to ASCII between.
        {"\x1b$(CGQ19>n\x1b(B \x1b$(AVP\x1b(B!", "한국어 中!"},
        // The same sets in GR, as EUC bytes; Latin-9's euro sign.
        {"\x1b$)B\xc6\xfc\x1b$)C\xc7\xd1 \x1b-b\xa4", "日한 €"},
        // JIS X 0201: the yen sign in Roman, half-width katakana in GL.
        {"\x1b(J\\\x1b(I\x31", "¥ｱ"},
        // Extended segments: a known encoding decoded, an unknown one replaced.
        {"a\x1b%/1\x80\x8c" "big5-0\x02\xa4\xa4\xa4\xe5x\x1b%/2\x80\x85zzz\x02qb", "a中文x\uFFFDb"},
        {"a\x1b%/2\x80\x85zzz\x02qb", "a\uFFFDb"},
        // A set nobody knows: each character becomes U+FFFD, never raw bytes.
        {"a\x1b$(ZAAAA\x1b(Bb", "a\uFFFD\uFFFDb"},
        {"a\x1b-~\xe9\xe9" "b", "a\uFFFD\uFFFDb"},
        // Half a character at the end, a byte outside the set, C1 controls.
        {"a\x1b$(Bb", "a\uFFFD"},
        {"\x1b-F\xff", "\uFFFD"},
        {"a\x85\x9b" "1]b", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(platform::x11::textFromCompoundText(c.bytes), c.text);
    }
}

TEST(IconData, SizesAreCheckedAgainstTheDataThatFollows)
{
    auto solid = [](std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
        std::vector<std::uint32_t> v{w, h};
        v.insert(v.end(), std::size_t(w) * h, argb);
        return v;
    };
    auto join = [](std::vector<std::vector<std::uint32_t>> parts) {
        std::vector<std::uint32_t> v;
        for (auto& p : parts)
            v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    struct Case {
        std::string name;
        std::vector<std::uint32_t> data;
        std::optional<QSize> size;
        std::uint32_t colour;
    };
    const std::vector<Case> cases{
        {"empty", {}, std::nullopt, 0},
        {"a width alone", {16}, std::nullopt, 0},
        {"65535x65535 claimed in five values", {65535, 65535, 1, 2, 3}, std::nullopt, 0},
        {"more pixels claimed than follow", {4, 4, 0xffff0000, 0xffff0000}, std::nullopt, 0},
        {"zero width", {0, 4, 1, 2, 3, 4}, std::nullopt, 0},
        {"wider than any icon", solid(2048, 1, 0xffffffff), std::nullopt, 0},
        {"whole, then lying", join({solid(2, 2, 0xff0000ff), {65535, 65535, 7}}), QSize(2, 2), 0x0000ff},
        {"largest that fits", join({solid(16, 16, 0xff100000), solid(48, 48, 0xff480000), solid(32, 32, 0xff320000)}),
         QSize(48, 48), 0x480000},
        {"only larger ones: the smallest, shrunk",
         join({solid(256, 128, 0xff00ff00), solid(128, 64, 0xff0000ff)}), QSize(64, 32), 0x0000ff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage icon = platform::x11::iconFromNetWmIcon(c.data, 64);
        if (!c.size) {
            EXPECT_TRUE(icon.isNull());
            continue;
        }
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), *c.size);
        EXPECT_EQ(centreColour(icon), c.colour);
    }
}

TEST_F(HostileProperties, IconsFromTheIconPropertyOrTheIconPixmap)
{
    // Whole icons are used as they are, or shrunk to 64 pixels.
    struct Case {
        std::string icon;
        QSize size;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{"--icon=32x32:00ff00", QSize(32, 32), 0x00ff00}, Case{"--icon=128x96:ff8000", QSize(64, 48), 0xff8000}}) {
        SCOPED_TRACE(c.icon);
        Client client = spawnTestWindow({"--title=icon", c.icon});
        const auto app = services().applications().runningApplication(client.process.pid());
        ASSERT_TRUE(app && app->icon);
        EXPECT_EQ(app->icon->size(), c.size);
        EXPECT_EQ(centreColour(*app->icon), c.colour);
    }
    // xlogo has no icon property, only a one-bit icon pixmap with a mask.
    Client logo = spawnStock({"xlogo"}, "XLogo", "");
    const auto app = services().applications().runningApplication(logo.process.pid());
    ASSERT_TRUE(app && app->icon);
    EXPECT_LE(app->icon->width(), 64);
    EXPECT_LE(app->icon->height(), 64);
    int opaque = 0;
    int clear = 0;
    for (int y = 0; y < app->icon->height(); ++y)
        for (int x = 0; x < app->icon->width(); ++x)
            (qAlpha(app->icon->pixel(x, y)) == 255 ? opaque : clear)++;
    EXPECT_GT(opaque, 0);
}

} // namespace
} // namespace e2e
