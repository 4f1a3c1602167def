// The window list: stacking order, owners, PIDs, desktops, minimized
// windows, layers and opacity, as read from a real window manager; changes
// in the very next list.
#include "tests/e2e/windows/WindowsFixture.h"

#include <thread>
#include <xcb/xcb.h>

namespace key = platform::windowkey;
using namespace std::chrono_literals;

namespace e2e {
namespace {

using WindowList = WindowsFixture;

TEST_F(WindowList, FrontMostFirstWithOwnersFromClassAndPidsFromTheServer)
{
    Client term = spawnStock({"xterm", "-title", "term", "-e", "sleep", "60"}, "XTerm", "term");
    Client logo = spawnStock({"xlogo"}, "XLogo", "");
    // Claims to be PID 1: the server knows better.
    Client mine = spawnTestWindow({"--title=mine", "--class=mine,Mine", "--pid=1", "--geometry=320x200+40+50"});
    const std::vector<xcb_window_t> ours{term.window, logo.window, mine.window};
    for (xcb_window_t w : {term.window, logo.window, mine.window})
        session().activate(w);

    for (std::uint32_t option : {platform::windowlist::onScreenOnly, platform::windowlist::all}) {
        SCOPED_TRACE(option);
        const platform::List list = windowList(option);
        EXPECT_EQ(onlyOurs(list, ours), (std::vector<xcb_window_t>{mine.window, logo.window, term.window}));

        struct Expect {
            const Client& client;
            std::string owner;
            std::string title;
        };
        for (const Expect& e : {Expect{term, "XTerm", "term"}, Expect{logo, "XLogo", "xlogo"}, Expect{mine, "Mine", "mine"}}) {
            const platform::Dict* entry = entryFor(list, e.client.window);
            ASSERT_NE(entry, nullptr) << e.owner;
            EXPECT_EQ(text(*entry, key::ownerName), e.owner);
            EXPECT_EQ(text(*entry, key::name), e.title);
            EXPECT_EQ(number(*entry, key::ownerPID), double(e.client.process.pid())) << e.owner;
            EXPECT_EQ(number(*entry, key::layer), 0.0);
            EXPECT_EQ(entry->at(key::isOnScreen).asBool(), true);
            EXPECT_FALSE(entry->contains(key::alpha));
        }
    }

    // Bounds are the frame: the client's area lies inside, the title bar above it.
    const platform::List all = windowList(platform::windowlist::all);
    const platform::Dict* entry = entryFor(all, mine.window);
    ASSERT_NE(entry, nullptr);
    const auto b = bounds(*entry);
    ASSERT_TRUE(b);
    xcb_connection_t* c = session().connection();
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, mine.window, session().root(), 0, 0),
                                               nullptr);
    ASSERT_NE(at, nullptr);
    EXPECT_LE(b->x, at->dst_x);
    EXPECT_LT(b->y, at->dst_y);
    EXPECT_GE(b->x + b->width, at->dst_x + 320);
    EXPECT_GE(b->y + b->height, at->dst_y + 200);
    EXPECT_LT(b->width, 320 + 40);
    free(at);
}

TEST_F(WindowList, OtherDesktopsAndMinimizedWindowsOnlyInTheCompleteList)
{
    struct Case {
        std::string name;
        std::function<void(WindowsFixture&, xcb_window_t)> prepare;
        bool inOnScreenList;
        bool onScreen;
    };
    const std::vector<Case> cases{
        {"shown", [](WindowsFixture&, xcb_window_t) {}, true, true},
        {"on desktop 2", [](WindowsFixture& f, xcb_window_t w) { f.session().moveToDesktop(w, 1); }, false, false},
        {"minimized", [](WindowsFixture& f, xcb_window_t w) { f.session().minimize(w); }, false, false},
        {"on all desktops", [](WindowsFixture& f, xcb_window_t w) { f.session().moveToDesktop(w, 0xFFFFFFFF); }, true, true},
    };
    std::vector<Client> clients;
    for (const Case& c : cases)
        clients.push_back(spawnTestWindow({"--title=" + c.name}));
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].prepare(*this, clients[i].window);

    const platform::List onScreenList = windowList(platform::windowlist::onScreenOnly);
    const platform::List all = windowList(platform::windowlist::all);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(entryFor(onScreenList, clients[i].window) != nullptr, cases[i].inOnScreenList);
        const platform::Dict* entry = entryFor(all, clients[i].window);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->at(key::isOnScreen).asBool(), cases[i].onScreen);
    }
}

TEST_F(WindowList, LayersOpacityAndActivationPolicyFollowTheWindowsKinds)
{
    struct Case {
        std::vector<std::string> args;
        double layer;
        std::optional<double> alpha;
        platform::ActivationPolicy policy;
    };
    const std::vector<Case> cases{
        {{"--title=untyped"}, 0, std::nullopt, platform::ActivationPolicy::regular},
        {{"--title=normal", "--type=normal", "--opacity=0.5"}, 0, 0.5, platform::ActivationPolicy::regular},
        {{"--title=dialog", "--type=dialog"}, 0, std::nullopt, platform::ActivationPolicy::accessory},
        {{"--title=utility", "--type=utility"}, 3, std::nullopt, platform::ActivationPolicy::accessory},
        {{"--title=dock", "--type=dock", "--geometry=300x30+0+0"}, 20, std::nullopt, platform::ActivationPolicy::accessory},
        {{"--title=hidden from taskbar", "--skip-taskbar"}, 0, std::nullopt, platform::ActivationPolicy::accessory},
        {{"--title=transparent", "--opacity=0"}, 0, 0.0, platform::ActivationPolicy::regular},
    };
    std::vector<Client> clients;
    for (const Case& c : cases)
        clients.push_back(spawnTestWindow(c.args));

    const platform::List all = windowList(platform::windowlist::all);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].args.front());
        const platform::Dict* entry = entryFor(all, clients[i].window);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(number(*entry, key::layer), cases[i].layer);
        if (cases[i].alpha) {
            ASSERT_TRUE(number(*entry, key::alpha));
            EXPECT_NEAR(*number(*entry, key::alpha), *cases[i].alpha, 1e-6);
        } else {
            EXPECT_FALSE(entry->contains(key::alpha));
        }
        const auto app = services().applications().runningApplication(clients[i].process.pid());
        ASSERT_TRUE(app);
        EXPECT_EQ(app->activationPolicy, cases[i].policy);
    }

    // Desktop elements are left out of both lists.
    Client desktop = spawnTestWindow({"--title=desktop", "--type=desktop"});
    EXPECT_FALSE(entryFor(windowList(platform::windowlist::onScreenOnly), desktop.window));
    EXPECT_FALSE(entryFor(windowList(platform::windowlist::all), desktop.window));

    // A process that has ended is no application at all.
    Process ended = session().spawn({"true"});
    ASSERT_TRUE(ended.wait(5s));
    EXPECT_FALSE(services().applications().runningApplication(ended.pid()));
}

// A list read again holds every change the server made before it was asked
// for, although only the clients touched since are read again: a new title,
// a moved frame, a minimized window, a restacking.
TEST_F(WindowList, TheNextListHoldsEveryChangeMadeBeforeIt)
{
    Client a = spawnTestWindow({"--title=first", "--geometry=320x200+40+50"});
    Client b = spawnTestWindow({"--title=second", "--geometry=320x200+400+50"});
    session().activate(b.window);
    const auto boundsNow = [&](xcb_window_t w) { return bounds(*entryFor(windowList(platform::windowlist::all), w)); };
    ASSERT_TRUE(boundsNow(a.window) && boundsNow(b.window));
    xcb_connection_t* c = session().connection();

    const std::string title = "renamed";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, a.window, session().atom("_NET_WM_NAME"),
                        session().atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()), title.data());
    session().sync();
    EXPECT_EQ(text(*entryFor(windowList(platform::windowlist::all), a.window), key::name), title);

    // The window manager moves the frame in its own time; once it has, the
    // next list has it.
    const auto before = boundsNow(a.window);
    const std::uint32_t to[] = {600, 300};
    xcb_configure_window(c, a.window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    xcb_flush(c);
    ASSERT_TRUE(waitUntil([&] {
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, a.window, session().root(), 0, 0),
                                                   nullptr);
        const bool moved = at && at->dst_x >= 600;
        free(at);
        return moved;
    }));
    const auto after = boundsNow(a.window);
    ASSERT_TRUE(before && after);
    EXPECT_GT(after->x, before->x + 400);
    EXPECT_EQ(after->width, before->width);

    session().activate(a.window);
    EXPECT_EQ(onlyOurs(windowList(platform::windowlist::onScreenOnly), {a.window, b.window}),
              (std::vector<xcb_window_t>{a.window, b.window}));

    session().minimize(a.window);
    EXPECT_EQ(onlyOurs(windowList(platform::windowlist::onScreenOnly), {a.window, b.window}),
              std::vector<xcb_window_t>{b.window});
    EXPECT_EQ(entryFor(windowList(platform::windowlist::all), a.window)->at(key::isOnScreen).asBool(), false);
}

// A refresh reads the on-screen list, then the complete one: the second
// is made from the first one's scan (unless a change has come in between).
TEST_F(WindowList, TheCompleteListRightAfterTheOnScreenOneReusesItsScan)
{
    Client a = spawnTestWindow({"--title=first", "--geometry=320x200+40+50"});
    Client b = spawnTestWindow({"--title=second", "--iconic"});
    ASSERT_TRUE(waitUntil([&] { return hidden(b.window); }));
    auto& trips = services().connection().roundTrips();

    windowList(platform::windowlist::onScreenOnly);
    const auto before = trips.total();
    const platform::List all = windowList(platform::windowlist::all);
    EXPECT_EQ(trips.total(), before) << "no new scan";
    EXPECT_TRUE(entryFor(all, a.window));
    EXPECT_TRUE(entryFor(all, b.window)) << "the minimized window is still in the complete list";

    // Only the read right after an on-screen one is spared: the next scans again.
    const auto afterPair = trips.total();
    windowList(platform::windowlist::all);
    EXPECT_GT(trips.total(), afterPair);
}

// The filter asks whether each owner is an application: answered from the
// list just read, without a trip to read the owner's icon.
TEST_F(WindowList, AnOwnersActivationPolicyCostsNoTripOnceTheListIsRead)
{
    Client a = spawnTestWindow({"--title=first", "--icon=16x16:ff00ff"});
    // The window manager's last word on the new window (its focus) is a
    // change, and a change is rightly read again: let it land first.
    ASSERT_TRUE(waitUntil([&] { return session().activeWindow() == a.window; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    windowList(platform::windowlist::onScreenOnly);
    auto& trips = services().connection().roundTrips();
    const auto before = trips.total();
    EXPECT_EQ(services().applications().activationPolicy(a.process.pid()), platform::ActivationPolicy::regular);
    EXPECT_EQ(trips.total(), before);
    const auto app = services().applications().runningApplication(a.process.pid());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->icon) << "the icon is read when asked for";
    EXPECT_GT(trips.total(), before);
}

} // namespace
} // namespace e2e
