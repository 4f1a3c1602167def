// Raising through the accessibility service: a window on another desktop
// and a minimized one both end up active and focused; the front-process
// request brings a process's front window when nothing was raised.
#include "tests/e2e/windows/WindowsFixture.h"

#include <thread>

using namespace std::chrono_literals;

namespace e2e {
namespace {

using Activation = WindowsFixture;

// The accessibility element of `window` among its application's windows.
platform::AXElementRef elementFor(platform::Accessibility& ax, std::int32_t pid, xcb_window_t window)
{
    // Asks for the application's window list, then maps each element back to its X window id,
    // since one process may own several windows. A null result stands for a failed query as well
    // as for no match.
    platform::Value windows;
    if (ax.copyAttributeValue(ax.createApplication(pid), "AXWindows", windows) != platform::axerror::success)
        return nullptr;
    const platform::List* list = windows.asList();
    if (!list)
        return nullptr;
    for (const auto& v : *list) {
        std::uint32_t id = 0;
        if (auto e = v.asAXElement(); e && ax.getWindow(e, id) == platform::axerror::success && id == window)
            return e;
    }
    return nullptr;
}

TEST_F(Activation, RaisedWindowBecomesActiveAndFocusedWhereverItWas)
{
    // `hide` puts the target out of the way before the attempt; `viaFrontProcess` chooses the
    // process request in place of the accessibility calls.
    struct Case {
        std::string name;
        std::function<void(WindowsFixture&, xcb_window_t)> hide;
        bool viaFrontProcess;
    };
    // Desktops count from 0, so index 1 is the "desktop 2" of the first name.
    const std::vector<Case> cases{
        {"on desktop 2", [](WindowsFixture& f, xcb_window_t w) { f.session().moveToDesktop(w, 1); }, false},
        {"minimized", [](WindowsFixture& f, xcb_window_t w) { f.session().minimize(w); }, false},
        {"behind another", [](WindowsFixture&, xcb_window_t) {}, false},
        {"front process, minimized", [](WindowsFixture& f, xcb_window_t w) { f.session().minimize(w); }, true},
    };
    Client other = spawnStock({"xterm", "-title", "other", "-e", "sleep", "120"}, "XTerm", "other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client target = spawnStock({"xterm", "-title", c.name, "-e", "sleep", "120"}, "XTerm", c.name);
        // Raising a window may have switched desktops in the case before, so each case starts
        // again from desktop 0.
        session().setCurrentDesktop(0);
        c.hide(*this, target.window);
        session().activate(other.window);
        // Without this the final wait could pass on a target that had been active all along.
        ASSERT_EQ(session().activeWindow(), other.window);

        if (c.viaFrontProcess) {
            platform::ProcessSerialNumber psn;
            // The request names a process, not a window; each target is an xterm of its own, so
            // its pid is enough.
            ASSERT_EQ(services().applications().getProcessForPID(target.process.pid(), psn), 0);
            EXPECT_EQ(services().applications().setFrontProcessWithOptions(psn, platform::frontWindowOnly), 0);
        } else {
            auto& ax = services().accessibility();
            auto element = elementFor(ax, target.process.pid(), target.window);
            ASSERT_TRUE(element);
            EXPECT_EQ(ax.performAction(element, "AXRaise"), platform::axerror::success);
            EXPECT_EQ(ax.setAttributeValue(element, "AXMain", platform::Value(true)), platform::axerror::success);
        }
        // The window manager acts in its own time, and the active window and the input focus may
        // change one after the other, so both must hold in the same poll.
        EXPECT_TRUE(waitUntil([&] {
            return session().activeWindow() == target.window && session().focusedWindow() == target.window;
        })) << "active " << session().activeWindow() << " focused " << session().focusedWindow();
        EXPECT_FALSE(hidden(target.window));
        // Either outcome is accepted: for a target on desktop 1, the current desktop may go to 1
        // or the window may come to 0.
        EXPECT_EQ(session().cardinal(session().root(), "_NET_CURRENT_DESKTOP"),
                  session().cardinal(target.window, "_NET_WM_DESKTOP"));
    }
}

TEST_F(Activation, FrontProcessAfterARaiseBringsNoSecondWindow)
{
    Client client = spawnTestWindow({"--title=first", "--twin=second"});
    const std::string out = client.process.output();
    // Skipping the five characters of "twin " leaves the number with its 0x, which stoul accepts
    // in base 16: "twin 0x1a" gives 26.
    const xcb_window_t twin = static_cast<xcb_window_t>(std::stoul(out.substr(out.find("twin 0x") + 5), nullptr, 16));
    ASSERT_TRUE(waitUntil([&] { return session().findClient("TestWindow", "second").has_value(); }));
    // With the twin active first, a front-process request that went by the last active window
    // would pick the wrong one.
    session().activate(twin);

    auto& ax = services().accessibility();
    auto element = elementFor(ax, client.process.pid(), client.window);
    ASSERT_TRUE(element);
    ASSERT_EQ(ax.performAction(element, "AXRaise"), platform::axerror::success);
    platform::ProcessSerialNumber psn;
    ASSERT_EQ(services().applications().getProcessForPID(client.process.pid(), psn), 0);
    // Sent without waiting for the raise to show, so the request has to respect a raise that may
    // still be under way.
    EXPECT_EQ(services().applications().setFrontProcessWithOptions(psn, platform::frontWindowOnly), 0);

    ASSERT_TRUE(waitUntil([&] { return session().activeWindow() == client.window; }));
    // Anything the front-process request set off would land by now.
    session().sync();
    // The wait above ends at the first match, so only a pause can show that the twin does not come
    // up afterwards.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(session().activeWindow(), client.window);
    // The stacking list runs from bottom to top, so the last entry is the topmost window.
    EXPECT_EQ(session().clientListStacking().back(), client.window);
}

TEST_F(Activation, ElementsReportFrameGeometryAndTitle)
{
    Client client = spawnTestWindow({"--title=geometry", "--geometry=300x200+100+80"});
    auto& ax = services().accessibility();
    auto element = elementFor(ax, client.process.pid(), client.window);
    ASSERT_TRUE(element);
    platform::Value position, size, title;
    ASSERT_EQ(ax.copyAttributeValue(element, "AXPosition", position), platform::axerror::success);
    ASSERT_EQ(ax.copyAttributeValue(element, "AXSize", size), platform::axerror::success);
    ASSERT_EQ(ax.copyAttributeValue(element, "AXTitle", title), platform::axerror::success);
    // The same rectangle the window list gives as bounds.
    const platform::List all = windowList(platform::windowlist::all);
    const platform::Dict* entry = entryFor(all, client.window);
    ASSERT_TRUE(entry);
    const auto b = bounds(*entry);
    ASSERT_TRUE(b);
    // The kind is compared along with the numbers, so a size given where a point belongs fails.
    // The expected values come from the window list, not from the geometry asked for, which the
    // window manager may adjust.
    EXPECT_EQ(position.asAXGeometry(), (platform::AXGeometry{platform::axgeometry::point, b->x, b->y}));
    EXPECT_EQ(size.asAXGeometry(), (platform::AXGeometry{platform::axgeometry::size, b->width, b->height}));
    ASSERT_TRUE(title.asString());
    EXPECT_EQ(*title.asString(), "geometry");

    platform::Value ignored;
    // An unknown attribute must give this very error, while an unknown action only has to fail.
    EXPECT_EQ(ax.copyAttributeValue(element, "AXNoSuchThing", ignored), platform::axerror::attributeUnsupported);
    EXPECT_NE(ax.performAction(element, "AXNoSuchAction"), platform::axerror::success);
}

} // namespace
} // namespace e2e
