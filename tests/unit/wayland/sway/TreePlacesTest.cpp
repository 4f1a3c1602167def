// sway's tree as places: a tree recorded from a real headless sway 1.7
// (two tabbed terminals on workspace 1, a floating one focused on workspace
// 2, one in the scratchpad) and trees no sway would send.
#include "platform/wayland/sway/TreePlaces.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform::wayland;
using namespace platform::wayland::sway;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUORVEX_SWAY_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

TEST(TreePlaces, RecordedTreeGivesEachWindowItsPlaceInFocusOrder)
{
    const auto places = placesFromTree(fixture("tree-tabbed-floating-scratchpad.json"));
    ASSERT_EQ(places.size(), 4u);

    // Focused floating window on workspace 2 first, then workspace 1's tabs
    // in their focus order, the scratchpad last.
    EXPECT_EQ(places[0].appId, "term-three");
    EXPECT_EQ(places[0].title, "three");
    EXPECT_EQ(places[0].pid, 11116);
    EXPECT_EQ(places[0].workspace, "2");
    EXPECT_EQ(places[0].output, "HEADLESS-1");
    EXPECT_TRUE(places[0].focused);
    EXPECT_TRUE(places[0].visible);
    // The container starts below the title bar; the client sits inside the border.
    EXPECT_EQ(places[0].rect, (platform::Rect{290, 110, 700, 500}));

    EXPECT_EQ(places[1].appId, "term-two");
    EXPECT_EQ(places[1].title, "two <b>&amp; \"q\" \\ \u00fcn\u00ef");
    EXPECT_EQ(places[1].workspace, "1");
    EXPECT_FALSE(places[1].visible) << "workspace 1 is not shown";
    EXPECT_FALSE(places[1].focused);
    EXPECT_EQ(places[1].rect, (platform::Rect{2, 25, 1276, 693}));

    EXPECT_EQ(places[2].appId, "term-one");
    EXPECT_EQ(places[2].workspace, "1");

    EXPECT_EQ(places[3].appId, "term-four");
    EXPECT_EQ(places[3].workspace, "__i3_scratch");
    EXPECT_EQ(places[3].output, "") << "the scratchpad is on no monitor";
    EXPECT_FALSE(places[3].visible);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(places[static_cast<std::size_t>(i)].focusRank, i);
}

TEST(TreePlaces, HostileTreesYieldWhatCanBeReadAndNeverMore)
{
    struct Case {
        const char* name;
        QByteArray json;
        std::size_t windows;
    };
    QByteArray deep = R"({"type":"root","nodes":[)";
    for (int i = 0; i < 200; ++i)
        deep += R"({"type":"con","nodes":[)";
    deep += R"({"type":"con","pid":1,"name":"deep","nodes":[]})";
    for (int i = 0; i < 200; ++i)
        deep += "]}";
    deep += "]}";
    const Case cases[] = {
        {"not JSON", "i3-ipc garbage", 0},
        {"an array", R"([{"type":"con","pid":1}])", 0},
        {"empty object", "{}", 0},
        {"split container without client", R"({"type":"con","nodes":[],"name":"x"})", 0},
        {"nesting past any sway", deep, 0},
        {"focus naming strangers twice",
         R"({"type":"workspace","name":"w","focus":[99,2,2,"x",null],
             "nodes":[{"id":1,"type":"con","pid":5,"name":"a"},{"id":2,"type":"con","pid":6,"name":"b"}]})",
         2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placesFromTree(c.json).size(), c.windows) << c.name;

    const auto wrongTypes = placesFromTree(R"({"type":"output","name":7,"nodes":[
        {"type":"workspace","name":["1"],"nodes":[
          {"type":"con","pid":"12","app_id":{"x":1},"name":null,"rect":"wide","window_rect":[1,2],
           "visible":"yes","focused":1}]}]})");
    ASSERT_EQ(wrongTypes.size(), 1u);
    EXPECT_EQ(wrongTypes[0].pid, 0);
    EXPECT_EQ(wrongTypes[0].appId, "");
    EXPECT_EQ(wrongTypes[0].title, "");
    EXPECT_EQ(wrongTypes[0].workspace, "");
    EXPECT_EQ(wrongTypes[0].output, "");
    EXPECT_EQ(wrongTypes[0].rect, platform::Rect{});
    EXPECT_FALSE(wrongTypes[0].visible);
    EXPECT_FALSE(wrongTypes[0].focused);

    // Titles stay literal, whatever they hold: a NUL, markup, a path, a huge one.
    const std::string huge(100000, 'w');
    const QByteArray titled = R"({"type":"floating_con","pid":-4,"app_id":"../../etc","name":"a\u0000b<i>x</i>/tmp/f )"
        + QByteArray::fromStdString(huge) + R"("})";
    const auto literal = placesFromTree(titled);
    ASSERT_EQ(literal.size(), 1u);
    EXPECT_EQ(literal[0].title, std::string("a\0b<i>x</i>/tmp/f ", 18) + huge);
    EXPECT_EQ(literal[0].appId, "../../etc");
    EXPECT_EQ(literal[0].pid, 0);
}

TEST(TreePlaces, FocusOrderFollowsEachContainersListNotItsLayout)
{
    // Workspace "b" was focused last on the output; within it the right
    // window; a window the list forgets comes after those it names.
    const auto places = placesFromTree(R"({"type":"root","focus":[10],"nodes":[
      {"id":10,"type":"output","name":"HEADLESS-1","focus":[21,20],"nodes":[
        {"id":20,"type":"workspace","name":"a","focus":[30],"nodes":[{"id":30,"type":"con","pid":1,"name":"a1"}]},
        {"id":21,"type":"workspace","name":"b","focus":[32,31],"nodes":[
          {"id":31,"type":"con","pid":2,"name":"b-left"},{"id":32,"type":"con","pid":3,"name":"b-right"},
          {"id":33,"type":"con","pid":4,"name":"b-unlisted"}]}]}]})");
    std::vector<std::string> titles;
    for (const auto& p : places)
        titles.push_back(p.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"b-right", "b-left", "b-unlisted", "a1"}));
}
