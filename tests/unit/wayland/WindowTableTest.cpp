// The joined view the window list is made from: which windows count as on
// the current workspace, their rectangles and their order.
#include "Script.h"

#include "platform/wayland/pictures/Uncovered.h"
#include "platform/wayland/services/WindowTable.h"

#include <gtest/gtest.h>

#include <map>

using platform::Rect;
using platform::wayland::OutputInfo;
using platform::wayland::Toplevels;
using platform::wayland::WindowPlace;
using platform::wayland::WindowTable;
using namespace waylandtest;

namespace {

// The ids are those given to announce() and the names those given to place(). OUT-2 starts at x
// 1280, where OUT-1 ends, and the sizes differ, so a rectangle taken from an output shows which
// one it came from.
const std::vector<OutputInfo> kOutputs{{1, "OUT-1", Rect{0, 0, 1280, 800}}, {2, "OUT-2", Rect{1280, 0, 1920, 1080}}};

// The pid follows from the focus rank: rank 3 gives 103. Places with different ranks therefore
// have different pids, and a row's pid shows which place it was paired with.
WindowPlace place(std::string title, std::string workspace, bool visible, Rect rect, int focusRank,
                  std::string output = "OUT-1")
{
    WindowPlace p;
    p.appId = "app";
    p.title = std::move(title);
    p.pid = 100 + focusRank;
    p.workspace = std::move(workspace);
    p.visible = visible;
    p.rect = rect;
    p.focusRank = focusRank;
    p.output = std::move(output);
    return p;
}

} // namespace

TEST(WindowTable, CurrentWorkspaceRectanglesAndOrder)
{
    Toplevels t;
    const std::uint32_t minimized = platform::wayland::toplevelstate::minimized;
    announce(t, 1, "app", "shown");
    announce(t, 2, "app", "tab behind");
    announce(t, 3, "app", "elsewhere");
    announce(t, 4, "app", "scratch");
    announce(t, 5, "app", "minimized", {minimized});
    announce(t, 6, "app", "other monitor", {}, {2});
    announce(t, 7, "app", "untracked", {}, {2});
    // The focus ranks follow neither the order of announcement nor the order of this list, so the
    // row order checked below has to come from the ranks. "untracked" has no entry here on
    // purpose.
    const std::vector<WindowPlace> places{
        place("shown", "1", true, Rect{0, 25, 640, 775}, 3),
        place("tab behind", "1", false, Rect{0, 25, 640, 775}, 4),
        place("elsewhere", "2", false, Rect{0, 25, 1280, 775}, 1),
        // The scratchpad's windows are hidden and may have no size.
        place("scratch", "__i3_scratch", false, Rect{0, 0, 0, 0}, 2),
        place("minimized", "1", false, Rect{640, 25, 640, 775}, 5),
        place("other monitor", "7", true, Rect{1280, 0, 1920, 1080}, 0, "OUT-2"),
    };
    const WindowTable table = WindowTable::build(t, places, kOutputs);

    std::vector<std::string> order;
    // The pointers refer to elements of table.rows and hold because the table is not changed after
    // this.
    std::map<std::string, const platform::wayland::WindowRow*> rows;
    for (const auto& r : table.rows) {
        order.push_back(r.toplevel.title);
        rows[r.toplevel.title] = &r;
    }
    // Never used since start: the compositor's focus order; unknown to it: last.
    EXPECT_EQ(order, (std::vector<std::string>{"other monitor", "elsewhere", "scratch", "shown", "tab behind",
                                               "minimized", "untracked"}));

    EXPECT_TRUE(rows["shown"]->onCurrentWorkspace);
    // Not visible itself, but its workspace "1" also holds the visible "shown", and that makes the
    // workspace current. "elsewhere" is on "2", where nothing is visible.
    EXPECT_TRUE(rows["tab behind"]->onCurrentWorkspace);
    EXPECT_TRUE(rows["other monitor"]->onCurrentWorkspace);
    EXPECT_FALSE(rows["elsewhere"]->onCurrentWorkspace);
    EXPECT_FALSE(rows["scratch"]->onCurrentWorkspace);
    // On the current workspace "1" by its place, yet left out because the toplevel is minimized.
    EXPECT_FALSE(rows["minimized"]->onCurrentWorkspace);
    // Not in the places: shown when the compositor puts it on an output.
    EXPECT_TRUE(rows["untracked"]->onCurrentWorkspace);

    // Rank 3 in its place gives 100 + 3.
    EXPECT_EQ(rows["shown"]->pid, 103);
    EXPECT_EQ(rows["untracked"]->pid, WindowTable::ownerOfAppId("app"));
    EXPECT_EQ(rows["shown"]->rect, (Rect{0, 25, 640, 775}));
    // Without a rectangle of its own: the output it is on.
    EXPECT_EQ(rows["scratch"]->rect, (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(rows["untracked"]->rect, (Rect{1280, 0, 1920, 1080}));
    // The place only has the name OUT-2; the row has the id that kOutputs gives for it.
    EXPECT_EQ(rows["other monitor"]->output, 2u);
}

TEST(WindowTable, WithoutPlacesEveryToplevelIsStillListed)
{
    Toplevels t;
    const std::uint32_t activated = platform::wayland::toplevelstate::activated;
    announce(t, 1, "app", "a");
    announce(t, 2, "app", "b", {activated}, {2});
    // The last list is the outputs: this window is on none, while the first one gets output 1 by
    // default.
    announce(t, 3, "app", "c", {}, {});
    const WindowTable table = WindowTable::build(t, {}, kOutputs);
    ASSERT_EQ(table.rows.size(), 3u);
    // The activated window comes first, then the others by appearance, so row 2 is "c".
    EXPECT_EQ(table.rows[0].toplevel.title, "b");
    // With neither a place nor an output, nothing says that the window is shown. It still gets a
    // rectangle, that of the first output.
    EXPECT_FALSE(table.rows[2].onCurrentWorkspace);
    EXPECT_EQ(table.rows[2].rect, (Rect{0, 0, 1280, 800}));
    // There are no places to name a focused one, so the activated window's output decides: "b" is
    // on output 2.
    ASSERT_TRUE(table.focusedOutput());
    EXPECT_EQ(table.focusedOutput()->name, "OUT-2");
}

// Without a compositor that names processes (labwc, wayfire), windows of
// different applications must not share an owner: the owner is what the
// icon and the application's name are found by.
TEST(WindowTable, UnknownProcessesAreOwnedByTheirAppId)
{
    Toplevels t;
    announce(t, 1, "foot", "a");
    announce(t, 2, "org.gnome.Calculator", "b");
    announce(t, 3, "foot", "c");
    announce(t, 4, "", "d");
    const WindowTable table = WindowTable::build(t, {}, kOutputs);
    std::map<std::string, std::int32_t> owner;
    for (const auto& row : table.rows)
        owner[row.toplevel.title] = row.pid;
    EXPECT_EQ(owner["a"], owner["c"]);
    EXPECT_NE(owner["a"], owner["b"]);
    EXPECT_NE(owner["a"], owner["d"]);
    // Negative owners cannot collide with the positive pids of real processes. The empty app id of
    // "d" has to give one as well.
    for (const auto& [title, pid] : owner)
        EXPECT_LT(pid, 0) << title << ": no process may have it";
    EXPECT_EQ(owner["b"], WindowTable::ownerOfAppId("org.gnome.Calculator")) << "the same in every session";
}

TEST(Uncovered, OnlyVisibleWindowsNothingOverlaps)
{
    const std::vector<WindowPlace> places{
        place("left", "1", true, Rect{0, 0, 640, 800}, 0),
        place("right", "1", true, Rect{640, 0, 640, 800}, 1),
        place("floating", "1", true, Rect{600, 100, 100, 100}, 2),
        place("alone", "2", true, Rect{1280, 0, 1920, 1080}, 3),
        place("hidden", "3", false, Rect{1280, 0, 1920, 1080}, 4),
        place("no size", "2", true, Rect{1500, 0, 0, 0}, 5),
    };
    // The result holds indexes into places, not pids. "floating" spans x 600 to 700, so it
    // overlaps "left" up to 640 and "right" from there, and all three drop out. "alone" stays:
    // "hidden" has the same rectangle but is not visible, and "no size" lies inside it but covers
    // nothing. "no size" is not reported either.
    EXPECT_EQ(platform::wayland::uncoveredPlaces(places), (std::vector<std::size_t>{3}));
}
