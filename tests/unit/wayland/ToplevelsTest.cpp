// The per-window state from scripted event sequences: what a done() shows,
// the order of use, ids, and text from other programs.
#include "Script.h"

#include <gtest/gtest.h>

using platform::wayland::Toplevel;
using platform::wayland::Toplevels;
using namespace waylandtest;

namespace {

std::vector<std::string> titles(const Toplevels& t, std::function<int(const Toplevel&)> rank = nullptr)
{
    std::vector<std::string> out;
    for (const Toplevel* x : t.byUse(rank ? rank : [](const Toplevel&) { return 0; }))
        out.push_back(x->title);
    return out;
}

} // namespace

TEST(Toplevels, ChangesShowOnlyAtDone)
{
    Toplevels t;
    const std::uint32_t id = t.add(handle(1));
    t.setTitle(handle(1), "first");
    // Not described completely yet: not listed.
    EXPECT_TRUE(t.byUse([](const Toplevel&) { return 0; }).empty());
    t.done(handle(1));
    t.setTitle(handle(1), "second");
    t.setStates(handle(1), std::vector<std::uint32_t>{platform::wayland::toplevelstate::minimized});
    EXPECT_EQ(t.byId(id)->title, "first");
    EXPECT_FALSE(t.byId(id)->minimized);
    t.done(handle(1));
    EXPECT_EQ(t.byId(id)->title, "second");
    EXPECT_TRUE(t.byId(id)->minimized);
}

TEST(Toplevels, OrderOfUseFromActivationsThenRankThenAppearance)
{
    Toplevels t;
    announce(t, 1, "a", "one");
    announce(t, 2, "b", "two");
    announce(t, 3, "c", "three");
    announce(t, 4, "d", "four");
    // Nothing used since start: the compositor's focus order decides, then appearance.
    auto rank = [](const Toplevel& x) { return x.title == "three" ? 0 : x.title == "one" ? 1 : 5; };
    EXPECT_EQ(titles(t, rank), (std::vector<std::string>{"three", "one", "two", "four"}));

    const std::vector<std::uintptr_t> all{1, 2, 3, 4};
    activate(t, 2, all);
    activate(t, 4, all);
    activate(t, 2, all);
    // Used ones first, the latest first; the rest keep the compositor's order.
    EXPECT_EQ(titles(t, rank), (std::vector<std::string>{"two", "four", "three", "one"}));

    // A title change on the active window is not a new use.
    t.setTitle(handle(4), "four, renamed");
    t.done(handle(4));
    EXPECT_EQ(titles(t, rank).front(), "two");
}

TEST(Toplevels, IdsAreNeverReusedEvenForTheSameHandleAddress)
{
    Toplevels t;
    const std::uint32_t first = announce(t, 1, "a", "old window");
    t.closed(handle(1));
    EXPECT_EQ(t.byId(first), nullptr);
    // The client library may hand out the freed object's address again.
    const std::uint32_t second = announce(t, 1, "a", "new window");
    EXPECT_NE(first, second);
    EXPECT_EQ(t.byId(first), nullptr);
    ASSERT_NE(t.byId(second), nullptr);
    EXPECT_EQ(t.byId(second)->title, "new window");
    EXPECT_EQ(t.handleOf(first), nullptr);
}

TEST(Toplevels, EventsForUnknownOrClosedHandlesAreIgnored)
{
    Toplevels t;
    const std::uint32_t id = announce(t, 1, "a", "kept");
    const auto generation = t.generation();
    t.setTitle(handle(9), "stray");
    t.done(handle(9));
    t.closed(handle(9));
    EXPECT_EQ(t.generation(), generation);
    EXPECT_EQ(t.byId(id)->title, "kept");
}

TEST(Toplevels, ActivatedIsTheOneAndOnly)
{
    Toplevels t;
    const std::uint32_t activated = platform::wayland::toplevelstate::activated;
    const std::uint32_t a = announce(t, 1, "a", "one", {activated});
    announce(t, 2, "b", "two");
    EXPECT_EQ(t.activated(), a);
    // A compositor mid-change may name two at once: neither counts.
    t.setStates(handle(2), std::vector<std::uint32_t>{activated});
    t.done(handle(2));
    EXPECT_EQ(t.activated(), std::nullopt);
    t.closed(handle(1));
    EXPECT_EQ(t.activated(), t.byUse([](const Toplevel&) { return 0; }).front()->id);
}

TEST(Toplevels, OutputsFollowEnterAndLeave)
{
    Toplevels t;
    const std::uint32_t id = announce(t, 1, "a", "one", {}, {7, 8, 7});
    EXPECT_EQ(t.byId(id)->outputs, (std::vector<std::uint32_t>{7, 8}));
    t.leaveOutput(handle(1), 7);
    t.done(handle(1));
    EXPECT_EQ(t.byId(id)->outputs, (std::vector<std::uint32_t>{8}));
}

TEST(Toplevels, TextFromOtherProgramsIsKeptAsPlainText)
{
    const std::string longTitle(5000, 'x');
    struct Case {
        std::string bytes;
        std::string kept;
    } cases[] = {
        {"plain", "plain"},
        // Markup and paths are text like any other: shown literally, never followed.
        {"<b>bold</b> &amp;", "<b>bold</b> &amp;"},
        {"/etc/passwd", "/etc/passwd"},
        {"file:///tmp/x", "file:///tmp/x"},
        // Invalid UTF-8: one replacement character per bad sequence.
        {std::string("a\xff" "b"), "a\xef\xbf\xbd" "b"},
        // The protocol's text ends at a NUL.
        {std::string("before\0after", 12), "before"},
        {longTitle, std::string(Toplevels::kMaxTextChars, 'x')},
    };
    for (const Case& c : cases) {
        Toplevels t;
        const std::uint32_t id = t.add(handle(1));
        t.setTitle(handle(1), c.bytes);
        t.setAppId(handle(1), c.bytes);
        t.done(handle(1));
        EXPECT_EQ(t.byId(id)->title, c.kept) << c.bytes.substr(0, 40);
        EXPECT_EQ(t.byId(id)->appId, c.kept) << c.bytes.substr(0, 40);
    }
}

TEST(Toplevels, CutNeverSplitsACharacter)
{
    // U+1F600 takes two UTF-16 units; a cut between them would leave half.
    std::string title(Toplevels::kMaxTextChars - 1, 'x');
    title += "\xf0\x9f\x98\x80";
    title += "tail";
    const std::string kept = Toplevels::plainText(title);
    EXPECT_EQ(kept, std::string(Toplevels::kMaxTextChars - 1, 'x'));
}
