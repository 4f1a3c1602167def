// The Wayland window list on a real headless sway with three foot
// terminals: entries, order of use, activation, pictures, another
// workspace, and a compositor that goes away.
#include "tests/e2e/wayland/support/SwaySession.h"

#include "platform/WindowServer.h"
#include "platform/wayland/services/WaylandWindowServices.h"
#include "platform/wayland/sway/SwayTree.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using e2e::wayland::SwaySession;
namespace key = platform::windowkey;

namespace {

// Polls with Qt's loop running: the connection, the activation's timer and
// sway's tree are all read there.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    // The timeout bounds the whole wait, and done() runs once per poll, so a condition that also
    // asks for something, as the picture tests do, asks again each time.
    return SwaySession::waitFor(
        [&] {
            // Events go first, so that done() judges the state they leave behind.
            QCoreApplication::processEvents();
            return done();
        },
        timeout);
}

// With nothing focused this gives an empty string, so a comparison inside a poll simply fails and
// the poll goes on.
std::string focusedTitle(SwaySession& sway)
{
    const auto focused = sway.focused();
    return focused ? focused->title : std::string();
}

// One window of the list copied out of its dictionary, so a test can keep it after the list it
// came from is gone.
struct Entry {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    std::string owner;
    std::string title;
    bool onScreen = false;
    platform::Rect bounds;
};

std::vector<Entry> entries(const platform::Value& list)
{
    std::vector<Entry> out;
    // A value that is no list, such as the null one returned once the compositor is gone, becomes
    // an empty vector.
    if (!list.asList())
        return out;
    for (const platform::Value& v : *list.asList()) {
        // No field is checked before it is read: each window must carry all of these keys with
        // these types, and the defaults in Entry are no fallback for a missing one.
        const platform::Dict& d = *v.asDict();
        Entry e;
        e.id = *d.at(key::number).asUInt32();
        e.pid = *d.at(key::ownerPID).asInt32();
        e.owner = *d.at(key::ownerName).asString();
        e.title = *d.at(key::name).asString();
        e.onScreen = *d.at(key::isOnScreen).asBool();
        const platform::Dict& b = *d.at(key::bounds).asDict();
        e.bounds = {*b.at(key::x).asDouble(), *b.at(key::y).asDouble(), *b.at(key::width).asDouble(),
                    *b.at(key::height).asDouble()};
        out.push_back(e);
    }
    return out;
}

std::vector<std::string> titles(const std::vector<Entry>& list)
{
    std::vector<std::string> out;
    for (const Entry& e : list)
        out.push_back(e.title);
    return out;
}

// Holds a sway session with three terminals and the window services connected to it. The tests
// change windows through sway_ and look at the result through services_, or the other way round,
// so each change has to be waited for.
class WaylandWindowList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Started one by one, so the last one started has the focus.
        for (int n = 1; n <= 3; ++n) {
            // Title and app id end in the same number, which lets a test work out the owner it
            // expects from the title alone.
            const std::string title = "Title " + std::to_string(n);
            terminals_.push_back(sway_.terminal(
                {.title = title, .keysFile = {}, .appId = "quorvex-list-" + std::to_string(n), .background = {}}));
            // Waiting here before the next terminal starts fixes the order of use: 1, 2, 3 focused
            // in turn reads as 3, 2, 1 in the list. A fatal failure in SetUp also keeps the test
            // body from running.
            ASSERT_TRUE(sway_.waitForFocus(title)) << "foot did not come up";
        }
        places_ = platform::wayland::sway::SwayTree::connect(sway_.swaySocket());
        ASSERT_TRUE(places_);
        services_ = std::make_unique<platform::wayland::WaylandWindowServices>(
            *places_, sway_.runtimeDir() + "/" + sway_.waylandDisplay());
        ASSERT_TRUE(services_->connection().ok()) << services_->connection().failure();
        ASSERT_TRUE(services_->connection().offersWindowList());
        // Every terminal listed, each with its process from sway's tree.
        ASSERT_TRUE(waitFor([&] {
            const auto all = list(platform::windowlist::all);
            // A window may be counted before its process is known, so the size alone is not
            // enough: raise() needs the pid to find the application.
            return all.size() == 3 && std::all_of(all.begin(), all.end(), [](const Entry& e) { return e.pid > 0; });
        }));
    }

    // Each call takes a new snapshot; an Entry from an earlier call does not follow later changes.
    std::vector<Entry> list(std::uint32_t option)
    {
        return entries(services_->windowServer().copyWindowList(option));
    }

    // As the switcher raises a window: the application's windows, the one
    // with our number, AXRaise.
    void raise(const Entry& e)
    {
        platform::Accessibility& ax = services_->accessibility();
        platform::Value windows;
        // A failed ASSERT leaves raise() only, not the test that called it; the test then fails at
        // the end but still runs its next steps.
        ASSERT_EQ(ax.copyAttributeValue(ax.createApplication(e.pid), "AXWindows", windows),
                  platform::axerror::success);
        for (const platform::Value& w : *windows.asList()) {
            std::uint32_t id = 0;
            // The match is by window number, not title, and id counts only if getWindow succeeded.
            if (ax.getWindow(w.asAXElement(), id) == platform::axerror::success && id == e.id) {
                EXPECT_EQ(ax.performAction(w.asAXElement(), "AXRaise"), platform::axerror::success);
                return;
            }
        }
        ADD_FAILURE() << "no element for " << e.title;
    }

    // The pointer leads into the vector passed in and is good only as long as that vector lives;
    // null means no such title.
    const Entry* find(const std::vector<Entry>& list, const std::string& title)
    {
        for (const Entry& e : list) {
            if (e.title == title)
                return &e;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the services go first, then the tree they were
    // built on, then the terminals, and the session last.
    SwaySession sway_{{.width = 1280, .height = 800, .config = {}}};
    std::vector<e2e::Process> terminals_;
    std::unique_ptr<platform::wayland::sway::SwayTree> places_;
    std::unique_ptr<platform::wayland::WaylandWindowServices> services_;
};

} // namespace

TEST_F(WaylandWindowList, ListsTheTerminalsInOrderOfUseAndActivationFocusesTheChosenOne)
{
    const auto all = list(platform::windowlist::onScreenOnly);
    // Before any activation seen: sway's own focus order.
    EXPECT_EQ(titles(all), (std::vector<std::string>{"Title 3", "Title 2", "Title 1"}));
    for (const Entry& e : all) {
        // "Title " is six characters long, so "Title 3" leaves "3" and the owner must be
        // "quorvex-list-3".
        EXPECT_EQ(e.owner, "quorvex-list-" + e.title.substr(6));
        EXPECT_GT(e.pid, 0) << e.title;
        EXPECT_TRUE(e.onScreen) << e.title;
        EXPECT_GT(e.bounds.width, 0);
        EXPECT_GT(e.bounds.height, 0);
        EXPECT_EQ(services_->applications().activationPolicy(e.pid), platform::ActivationPolicy::regular);
    }

    raise(*find(all, "Title 1"));
    EXPECT_TRUE(waitFor([&] { return focusedTitle(sway_) == "Title 1"; }))
        << "focused: " << focusedTitle(sway_);
    // Confirmed by the activated state: the activation is over, after one request.
    EXPECT_TRUE(waitFor([&] {
        // This state is read from the services' own connection, while focusedTitle() asks through
        // sway_. One can be right before the other, so it is pumped and polled separately.
        services_->connection().pump();
        return services_->connection().toplevels().activated() == find(all, "Title 1")->id;
    }));
    // Only the raised window moves to the front, the rest keep their order: 3, 2, 1 becomes 1, 3,
    // 2.
    EXPECT_EQ(titles(list(platform::windowlist::onScreenOnly)),
              (std::vector<std::string>{"Title 1", "Title 3", "Title 2"}));
}

TEST_F(WaylandWindowList, AnotherWorkspaceIsListedOnlyInTheWholeListAndActivationGoesThere)
{
    ASSERT_TRUE(sway_.command("[title=\"Title 2\"] move to workspace 2"));
    ASSERT_TRUE(waitFor([&] {
        const auto all = list(platform::windowlist::all);
        const Entry* moved = find(all, "Title 2");
        // All three must still be there: a window dropped from the whole list would otherwise look
        // like one that moved away.
        return all.size() == 3 && moved && !moved->onScreen;
    }));
    EXPECT_EQ(find(list(platform::windowlist::onScreenOnly), "Title 2"), nullptr);

    // The temporary list lives until the end of this full statement, so the entry stays valid
    // throughout raise().
    raise(*find(list(platform::windowlist::all), "Title 2"));
    EXPECT_TRUE(waitFor([&] { return focusedTitle(sway_) == "Title 2"; }))
        << "focused: " << focusedTitle(sway_);
    // Focus alone does not prove that the list has caught up, so the on-screen list is polled as
    // well.
    EXPECT_TRUE(waitFor([&] {
        const auto shown = list(platform::windowlist::onScreenOnly);
        const Entry* moved = find(shown, "Title 2");
        return moved && moved->onScreen;
    }));
}

TEST_F(WaylandWindowList, AScratchpadWindowIsListedWithAnAreaAndActivationShowsIt)
{
    ASSERT_TRUE(sway_.command("[title=\"Title 1\"] move scratchpad"));
    ASSERT_TRUE(waitFor([&] { return find(list(platform::windowlist::onScreenOnly), "Title 1") == nullptr; }));
    const auto all = list(platform::windowlist::all);
    // Points into all, which therefore has to stay alive until raise() below has returned.
    const Entry* hidden = find(all, "Title 1");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->onScreen);
    // The switcher drops windows without an area: a hidden one still has one.
    EXPECT_GT(hidden->bounds.width, 0);
    EXPECT_GT(hidden->bounds.height, 0);

    raise(*hidden);
    EXPECT_TRUE(waitFor([&] { return focusedTitle(sway_) == "Title 1"; }))
        << "focused: " << focusedTitle(sway_);
}

TEST_F(WaylandWindowList, AnActivationNeverTakesTheFocusBackFromTheUser)
{
    const auto all = list(platform::windowlist::onScreenOnly);
    // Nothing may wait between this and the next command: once the activation was confirmed, there
    // would be no pending one left to compete with the user's choice.
    raise(*find(all, "Title 1"));
    // The user moves on at once, before the activation has been confirmed.
    sway_.command("[title=\"Title 2\"] focus");
    ASSERT_TRUE(waitFor([&] {
        services_->connection().pump();
        return !services_->activator().busy();
    }));
    EXPECT_EQ(focusedTitle(sway_), "Title 2");
    // A second request would mean the activation was tried again after the user had moved on.
    EXPECT_EQ(services_->activator().requests(), 1);
}

TEST_F(WaylandWindowList, PicturesOfTheWindowsOnScreen)
{
    platform::WindowServer& server = services_->windowServer();
    std::vector<Entry> shown;
    // As a session begins: the list, then its pictures asked for.
    const auto listAndAskForPictures = [&] {
        shown = list(platform::windowlist::onScreenOnly);
        std::vector<std::uint32_t> ids;
        for (const Entry& e : shown)
            ids.push_back(e.id);
        server.prepareWindowImages(ids);
    };
    ASSERT_TRUE(waitFor([&] {
        listAndAskForPictures();
        for (const Entry& e : shown) {
            if (!server.createWindowImage(e.id))
                return false;
        }
        // The loop above passes on an empty list, so the count is what makes sure all three
        // windows were looked at.
        return shown.size() == 3;
    }));
    std::map<std::uint32_t, platform::ImageRef> first;
    for (const Entry& e : shown) {
        const platform::ImageRef image = server.createWindowImage(e.id);
        ASSERT_TRUE(image);
        // The window's own rectangle, at scale 1.
        EXPECT_EQ(image->width(), static_cast<int>(e.bounds.width)) << e.title;
        EXPECT_EQ(image->height(), static_cast<int>(e.bounds.height)) << e.title;
        // Kept to compare with the next round, where an image equal to this one counts as not yet
        // renewed.
        first[e.id] = image;
    }
    // The next session takes them afresh.
    ASSERT_TRUE(waitFor([&] {
        listAndAskForPictures();
        for (const Entry& e : shown) {
            const platform::ImageRef image = server.createWindowImage(e.id);
            if (!image || image == first[e.id])
                return false;
        }
        return true;
    }));
}

TEST_F(WaylandWindowList, ACompositorThatGoesAwayLeavesAnEmptyListAndNoCrash)
{
    std::vector<Entry> before;
    // A picture taken while the compositor was there is not handed out after.
    ASSERT_TRUE(waitFor([&] {
        before = list(platform::windowlist::onScreenOnly);
        // Asked for on every poll, since createWindowImage() gives null until the picture has
        // arrived.
        services_->windowServer().prepareWindowImages({before[0].id});
        return services_->windowServer().createWindowImage(before[0].id) != nullptr;
    }));
    // sway ends, as it does when the user leaves it.
    sway_.command("exit");
    // The loss shows only once the connection is pumped, and the checks below rely on ok() having
    // turned false.
    ASSERT_TRUE(waitFor([&] {
        services_->connection().pump();
        return !services_->connection().ok();
    }));
    EXPECT_TRUE(services_->windowServer().copyWindowList(platform::windowlist::all).isNull());
    EXPECT_TRUE(services_->windowServer().screens().empty());
    EXPECT_FALSE(services_->windowServer().mainScreen());
    platform::Value windows;
    // The pid comes from the list taken while sway was running, so the call names a process that
    // did have windows.
    EXPECT_EQ(services_->accessibility().copyAttributeValue(services_->accessibility().createApplication(before[0].pid),
                                                            "AXWindows", windows),
              platform::axerror::cannotComplete);
    // The same id gave a picture before sway ended, so null here cannot mean a window that never
    // had one.
    EXPECT_EQ(services_->windowServer().createWindowImage(before[0].id), nullptr);
}
