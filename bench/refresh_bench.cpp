// Refresh cost on a real X desktop: the window lists and window pictures the
// catalogue asks for, and the catalogue's own refresh, with 10 and 50 client
// windows; then the cost of each downscaling filter for one large window.
//
// Set QUORVEX_BENCH_SAVE to a folder to keep one picture per filter there.
#include "bench/TimedServices.h"
#include "tests/e2e/support/XSession.h"
#include "Sources/WindowManager/WindowManager.h"
#include "platform/qt/BootClock.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimSettingsStore.h"
#include "platform/x11/services/WindowServices.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// benchWindows divides the times summed over a series by this number, so its means hold only while
// measure does exactly this many runs.
constexpr int kRuns = 40;

// One run: its wall time, and how many round trips the connection counted while it ran.
struct Sample {
    double ms;
    std::uint64_t roundTrips;
};

// Takes the samples by value because it sorts them. The list must not be empty: the index
// arithmetic and back() both rely on a last element, which measure's fixed number of runs
// provides.
void report(const std::string& name, std::vector<Sample> samples)
{
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    // The value at position q * n in sorted order, capped at the last one. With 40 samples, q =
    // 0.5 takes index 20 and q = 0.95 takes index 38, the second slowest run.
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size())))].ms; };
    std::vector<std::uint64_t> trips;
    for (const Sample& s : samples)
        trips.push_back(s.roundTrips);
    // Round trips are ranked on their own, apart from the times, so the run with the most round
    // trips need not be the slowest one.
    std::sort(trips.begin(), trips.end());
    std::printf("  %-44s median %7.2f ms  p95 %7.2f ms  max %7.2f ms  round trips %3llu (max %3llu)  (%zu runs)\n",
                name.c_str(), at(0.5), at(0.95), samples.back().ms,
                static_cast<unsigned long long>(trips[trips.size() / 2]), static_cast<unsigned long long>(trips.back()),
                samples.size());
}

// Runs prepare and work in turn and times work alone. Round trips are the growth of the
// connection's running total, so traffic on other connections is not in them.
std::vector<Sample> measure(platform::x11::X11Connection& conn, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<Sample> out;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        // Events left by the previous run or by prepare are handled before the clock starts, so
        // they are not charged to this run.
        QCoreApplication::processEvents();
        const auto rt = conn.roundTrips().total();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        out.push_back({std::chrono::duration<double, std::milli>(t1 - t0).count(), conn.roundTrips().total() - rt});
    }
    return out;
}

// The window numbers in a window list. A value that is no list gives an empty result and an entry
// that is no dictionary is skipped, but a number that does not read as an unsigned 32-bit value
// becomes 0 and still counts towards the size.
std::vector<std::uint32_t> ids(const platform::Value& list)
{
    std::vector<std::uint32_t> out;
    if (const platform::List* l = list.asList()) {
        for (const auto& v : *l) {
            if (const platform::Dict* d = v.asDict())
                out.push_back(d->at(platform::windowkey::number).asUInt32().value_or(0));
        }
    }
    return out;
}

// Waits until at least count windows are listed on screen, with a limit of 60 seconds. Qt events
// are handled before each look, since nothing else runs the event loop meanwhile.
bool settle(platform::x11::WindowServices& services, std::size_t count)
{
    return e2e::XSession::waitFor([&] {
        QCoreApplication::processEvents();
        return ids(services.windowServer().copyWindowList(platform::windowlist::onScreenOnly)).size() >= count;
    }, std::chrono::seconds(60));
}

// Runs every catalogue measurement on a desktop of its own. The session is declared first so that
// it is destroyed last, after the client processes and the services connected to its display.
void benchWindows(int count)
{
    e2e::SessionOptions options;
    options.width = 1920;
    options.height = 1080;
    e2e::XSession session(options);
    platform::x11::WindowServices services(session.display());
    std::vector<e2e::Process> clients;
    for (int i = 0; i < count; ++i) {
        // Steps and remainders spread the sizes without chance, so each run of the bench opens the
        // same windows. Window 8 gets 400 + 776 % 700 = 476 by 300 + 424 % 500 = 724, placed at
        // 184,136. The widest possible window at the furthest x ends at 799 + 1099 = 1898, inside
        // the 1920 screen.
        const int w = 400 + (i * 97) % 700;
        const int h = 300 + (i * 53) % 500;
        char colour[16];
        // The mask keeps six hex digits: window 1 gets 3a5f17, and window 5, whose product is
        // 123db73, gets 23db73.
        std::snprintf(colour, sizeof colour, "%06x", (i * 0x3a5f17u) & 0xffffffu);
        clients.push_back(session.spawn({QUORVEX_TESTWINDOW, "--title=window " + std::to_string(i),
                                         "--geometry=" + std::to_string(w) + "x" + std::to_string(h) + "+"
                                             + std::to_string((i * 23) % 800) + "+" + std::to_string((i * 17) % 300),
                                         std::string("--color=") + colour, "--icon=32x32:" + std::string(colour)}));
    }
    // Figures for fewer windows than asked would mislead, so this size is given up and main goes
    // on to the next.
    if (!settle(services, std::size_t(count))) {
        std::printf("windows did not come up\n");
        return;
    }
    const auto all = ids(services.windowServer().copyWindowList(platform::windowlist::all));
    std::printf("%d windows (%zu listed), shared memory %s\n", count, all.size(),
                services.connection().extensions().shm ? "on" : "off");

    auto& ws = services.windowServer();
    // The full list is fetched again in each run and its numbers drive the pictures; the on-screen
    // list is fetched only for its cost.
    report("window lists 17 + 16, pictures of all (cold)", measure(services.connection(), [] {}, [&] {
        ws.copyWindowList(platform::windowlist::onScreenOnly);
        for (std::uint32_t id : ids(ws.copyWindowList(platform::windowlist::all)))
            ws.createWindowImage(id);
    }));
    // The same two lists without pictures, so the gap to the figure above is what the pictures
    // cost.
    report("window lists 17 + 16 only (warm)", measure(services.connection(), [] {}, [&] {
        ws.copyWindowList(platform::windowlist::onScreenOnly);
        ws.copyWindowList(platform::windowlist::all);
    }));
    report("one window picture", measure(services.connection(), [] {}, [&] { ws.createWindowImage(all.front()); }));

    platform::qt::QtMainQueue queue;
    platform::qt::BootClock clock;
    platform::sim::SimSettingsStore settings;
    platform::sim::SimKeyboard keyboard;
    // Both timing wrappers below add to this one record, which is why it has to be cleared between
    // the cold and the warm series.
    bench::CallTimes spent;
    bench::CallTimes* into = &spent;
    bench::TimedWindowServer windowServer(services.windowServer(), into);
    bench::TimedApplications applications(services.applications(), into);
    const platform::Desktop desktop{queue, clock, settings, keyboard, windowServer, applications,
                                    services.accessibility(), services.permissions()};
    // Declared after the desktop and everything that refers to, so the manager is destroyed before
    // them.
    std::unique_ptr<WindowManager> manager;
    std::size_t listed = 0;
    // A new manager for each run is what makes the refresh cold. Building it and destroying the
    // one before happen in prepare, outside the timing. The manager of the last run stays for the
    // warm series.
    report("WindowManager::refreshWindows (cold)", measure(services.connection(),
        [&] { manager = std::make_unique<WindowManager>(desktop); },
        [&] { manager->refreshWindows(true, true); listed = manager->windows.get().size(); }));
    std::printf("  cold refresh, mean per run: lists %.2f ms, pictures %.2f ms, screens %.2f ms, applications %.2f ms\n",
                spent.lists / kRuns, spent.pictures / kRuns, spent.screens / kRuns, spent.applications / kRuns);
    // Without this the warm means would still contain the cold totals.
    spent = {};
    // Nothing is prepared here: the same manager refreshes again and again, starting from what the
    // last cold run left in it.
    report("WindowManager::refreshWindows (warm)", measure(services.connection(), [] {},
        [&] { manager->refreshWindows(true, true); }));
    std::printf("  warm refresh, mean per run: lists %.2f ms, pictures %.2f ms, screens %.2f ms, applications %.2f ms\n",
                spent.lists / kRuns, spent.pictures / kRuns, spent.screens / kRuns, spent.applications / kRuns);
    std::printf("  catalogue lists %zu windows\n", listed);
}

void benchFilters()
{
    e2e::XSession session;
    platform::x11::WindowServices services(session.display());
    // Sixty lines are more than the 45 rows, so a long enough listing fills the window with text.
    // The sleep keeps the shell, and with it the terminal, open while the filters are measured.
    e2e::Process term = session.spawn({"xterm", "-title", "text", "-geometry", "140x45+0+0", "-e", "sh", "-c",
                                       "ls -l /usr/bin | head -60; sleep 600"});
    // front() below needs a list with at least one window.
    if (!settle(services, 1))
        return;
    const auto window = ids(services.windowServer().copyWindowList(platform::windowlist::onScreenOnly)).front();
    // settle only sees that the window exists; the shell still needs a moment to print its text.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const char* save = std::getenv("QUORVEX_BENCH_SAVE");
    std::printf("one %s window of text, per filter\n", "xterm");
    struct Named {
        const char* name;
        platform::x11::ScaleFilter filter;
    };
    for (const Named& f : {Named{"bilinear", platform::x11::ScaleFilter::bilinear}, Named{"halving", platform::x11::ScaleFilter::halving},
                           Named{"box", platform::x11::ScaleFilter::box}}) {
        // Set before the series starts, so all of its runs go through the one filter.
        services.downscaler().setFilter(f.filter);
        // Lives outside the measured work so that the picture of the last run is still there to be
        // saved.
        platform::ImageRef image;
        report(std::string("picture, ") + f.name, measure(services.connection(), [] {}, [&] {
            image = services.windowServer().createWindowImage(window);
        }));
        if (save && image)
            image->save(QString::fromUtf8(save) + "/" + f.name + ".png");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so this must come first. The
    // benches reach their X desktops through each session's display instead.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // Each count gets a fresh session, closed before the next one starts, so no windows carry
    // over.
    for (int count : {10, 50})
        benchWindows(count);
    benchFilters();
    return 0;
}
