// Pairing the compositor's places with toplevels when nothing shared names them.
#include "Script.h"

#include "platform/wayland/toplevels/PlaceMatch.h"

#include <gtest/gtest.h>

using platform::wayland::Toplevel;
using platform::wayland::Toplevels;
using platform::wayland::WindowPlace;
using namespace waylandtest;

namespace {

// The defaults put a place on OUT-1, unfocused and with focus rank 0, so two places that differ
// only in pid tie on everything else. The pid is the label by which a test tells which place was
// chosen.
WindowPlace place(std::string appId, std::string title, std::int32_t pid, std::string output = "OUT-1",
                  bool focused = false, int focusRank = 0)
{
    WindowPlace p;
    p.appId = std::move(appId);
    p.title = std::move(title);
    p.pid = pid;
    p.output = std::move(output);
    p.focused = focused;
    p.focusRank = focusRank;
    return p;
}

// Only ids 1 and 2 have names. announce() puts a window on output 1 unless told otherwise, so a
// default window and a default place agree on OUT-1.
std::string outputName(std::uint32_t o)
{
    return o == 1 ? "OUT-1" : o == 2 ? "OUT-2" : "";
}

// The result has one entry per toplevel in order of use, not in order of announcement. An unpaired
// toplevel gives 0, so no place in these tests may have pid 0.
std::vector<std::int32_t> pids(const Toplevels& t, const std::vector<WindowPlace>& places)
{
    // With the same rank for all, activation decides the order and then appearance.
    const auto order = t.byUse([](const Toplevel&) { return 0; });
    const auto match = platform::wayland::matchPlaces(order, places, outputName);
    std::vector<std::int32_t> out;
    for (const auto& m : match)
        out.push_back(m ? places[*m].pid : 0);
    return out;
}

} // namespace

TEST(PlaceMatch, ByAppIdAndTitle)
{
    Toplevels t;
    announce(t, 1, "foot", "shell");
    announce(t, 2, "foot", "editor");
    announce(t, 3, "gone", "nowhere");
    // Places are listed in another order than the windows, so pairing by position would fail. The
    // third shares only its title with window 1 and must stay unused, although "gone" is left
    // without a place.
    const std::vector<WindowPlace> places{place("foot", "editor", 20), place("foot", "shell", 10),
                                          place("other", "shell", 30)};
    EXPECT_EQ(pids(t, places), (std::vector<std::int32_t>{10, 20, 0}));
}

TEST(PlaceMatch, TwinsAreToldApartByFocusThenOutputAndEachPlaceIsUsedOnce)
{
    const std::uint32_t activated = platform::wayland::toplevelstate::activated;
    {
        Toplevels t;
        announce(t, 1, "foot", "twin");
        announce(t, 2, "foot", "twin", {activated});
        const std::vector<WindowPlace> places{place("foot", "twin", 10, "OUT-1", true),
                                              place("foot", "twin", 20, "OUT-1", false)};
        // Order of use: the activated one first, and it gets the focused place.
        EXPECT_EQ(pids(t, places), (std::vector<std::int32_t>{10, 20}));
    }
    {
        Toplevels t;
        // The outputs are crossed: window 1 is on output 2, named OUT-2, so it gets pid 20 from
        // the second place.
        announce(t, 1, "foot", "twin", {}, {2});
        announce(t, 2, "foot", "twin", {}, {1});
        const std::vector<WindowPlace> places{place("foot", "twin", 10, "OUT-1"), place("foot", "twin", 20, "OUT-2")};
        EXPECT_EQ(pids(t, places), (std::vector<std::int32_t>{20, 10}));
    }
    {
        Toplevels t;
        announce(t, 1, "foot", "twin");
        announce(t, 2, "foot", "twin");
        announce(t, 3, "foot", "twin");
        const std::vector<WindowPlace> places{place("foot", "twin", 10), place("foot", "twin", 20)};
        // Two places for three windows: two are paired, once each.
        const auto got = pids(t, places);
        // Counts are compared, not positions: which of the three stays unpaired is left open.
        EXPECT_EQ(std::count(got.begin(), got.end(), 10), 1);
        EXPECT_EQ(std::count(got.begin(), got.end(), 20), 1);
        EXPECT_EQ(std::count(got.begin(), got.end(), 0), 1);
    }
}

TEST(PlaceMatch, TitlesCutOrRepairedStillMatch)
{
    // The window list keeps a long or broken title in its plain-text form;
    // the compositor's tree gives the raw one.
    const std::string longTitle(4000, 'y');
    // A lone 0xe9 byte is not valid UTF-8. The toplevel holds a replacement character there while
    // the place holds the raw byte, so comparing the bytes directly would not pair them.
    const std::string broken = std::string("caf\xe9");
    Toplevels t;
    announce(t, 1, "app", longTitle);
    announce(t, 2, "app", broken);
    const std::vector<WindowPlace> places{place("app", broken, 2), place("app", longTitle, 1)};
    EXPECT_EQ(pids(t, places), (std::vector<std::int32_t>{1, 2}));
}
