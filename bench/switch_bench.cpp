// The switcher's speed as a user meets it, measured from outside the
// process on a private Xvfb desktop with openbox and N client windows:
// key to panel (cold and warm), Tab to highlight, release to focus, the
// refresh alone with its X round trips, resident memory, and the same
// windows shown by a peer (rofi -show window) from its key binding.
//
//   switch_bench [--sizes=10,50,200] [--gestures=30] [--memory-gestures=100] [--bursts=10] [--no-peer]
//                [--refresh-only]
// QUORVEX_BENCH_WRAP="perf record -g -o /tmp/q.data" runs Quorvex under that command.
//
// Prints progress on stderr and the table (Markdown) on stdout.
#include "bench/BenchArgs.h"
#include "bench/BenchStats.h"
#include "bench/Gestures.h"
#include "bench/ProcessMemory.h"
#include "bench/RefreshProbe.h"
#include "bench/ScreenProbe.h"
#include "bench/WindowFleet.h"
#include "tests/e2e/support/XSession.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string kPanelInstance = "quorvex-switcher";
const std::string kPeerInstance = "rofi";
// Used both for the openbox key binding and for the table's heading, so the table names the
// command that was really run.
const std::string kPeerCommand = "rofi -show window";
// The thumbnail cache keeps a picture 4 s; a gesture this long after the
// previous one captures every window again.
constexpr auto kColdGap = 4150ms;
// The table's row for bursts spells this number out in its label, so the two have to change
// together.
constexpr int kBurstTabs = 4;

// What the command line can change; a field keeps the default here when its argument is absent.
struct Options {
    std::vector<int> sizes{10, 50, 200};
    int gestures = 30;
    int memoryGestures = 100;
    int bursts = 10;
    bool peer = true;
    // Only the refresh measured in this process (for profiling it).
    bool refreshOnly = false;
};

// Reads the arguments from left to right, so a repeated one overrides the earlier. An unknown
// argument ends the program with status 2 before any desktop is started.
Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name) { return bench::argValue(arg, name); };
        if (auto v = value("--sizes")) {
            o.sizes = bench::intList(*v);
        } else if (auto g = value("--gestures")) {
            // At least one gesture is always run, so --gestures=0 counts as 1. The memory gestures
            // and the bursts below may be zero, which leaves them out.
            o.gestures = std::max(1, std::stoi(*g));
        } else if (auto m = value("--memory-gestures")) {
            o.memoryGestures = std::max(0, std::stoi(*m));
        } else if (auto b = value("--bursts")) {
            o.bursts = std::max(0, std::stoi(*b));
        } else if (arg == "--refresh-only") {
            o.refreshOnly = true;
        } else if (arg == "--no-peer") {
            o.peer = false;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            std::exit(2);
        }
    }
    return o;
}

// One memory reading, with the number of gestures Quorvex had been through by then, warm-up
// included.
struct MemoryPoint {
    int gestures;
    bench::Memory memory;
};

// Everything measured at one window count, which becomes one column of the table. benchSize may
// return it partly filled, so the printing has to cope with empty lists and zero counts.
struct SizeResult {
    int windows = 0;
    int secondDesktop = 0;
    int minimized = 0;
    // Each list holds only the attempts that gave a time, so their lengths can differ; a missing
    // panel or focus change is counted below instead.
    std::vector<double> coldKey, warmKey, tabHighlight, releaseFocus, peer, directActivation;
    // Cold and warm gestures together. The warm-up, the peer's runs and the bursts are not in it.
    int gesturesRun = 0;
    int panelsMissing = 0;
    int framesUnsure = 0;
    int focusMissed = 0;
    int burstsLanded = 0;
    int bursts = 0;
    bench::RefreshFigures refresh;
    bench::Memory idleAtLaunch;
    bench::Memory idleWithWindows;
    // Filled only for a size measured with withMemory; empty means that no trend is printed.
    std::vector<MemoryPoint> trend;
};

// The attribute lets the compiler check the arguments against the format string. The line end is
// added here, so callers leave it out.
__attribute__((format(printf, 1, 2))) void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// Files one gesture's times. keyTimes is r.coldKey or r.warmKey, the only times kept apart by
// cache state; highlight and focus times of cold and warm gestures share one list each.
void record(SizeResult& r, const bench::GestureTimes& t, std::vector<double>& keyTimes)
{
    ++r.gesturesRun;
    if (t.keyToPanel)
        keyTimes.push_back(*t.keyToPanel);
    else
        ++r.panelsMissing;
    // Such a time stays in the list, but it is counted so that printTable can warn that it may be
    // late.
    if (t.keyToPanel && !t.frameWatchedFromCreation)
        ++r.framesUnsure;
    // A missing highlight has no counter of its own; it shows only as a smaller sample count.
    if (t.tabToHighlight)
        r.tabHighlight.push_back(*t.tabToHighlight);
    if (t.releaseToFocus)
        r.releaseFocus.push_back(*t.releaseToFocus);
    else
        ++r.focusMissed;
}

// Waits by pumping the probe in steps of 10 ms instead of sleeping, so X events do not pile up
// before the next gesture. A moment already past returns at once.
void sleepUntil(bench::ScreenProbe& probe, bench::Moment when)
{
    while (bench::Clock::now() < when)
        probe.pump(10ms);
}

// Measures one window count on a desktop of its own. The order matters: Quorvex starts before the
// windows so that its memory can be read without them, and cold gestures come before warm ones. A
// failed start returns the result as filled so far.
SizeResult benchSize(int count, const Options& options, bool withMemory)
{
    SizeResult r;
    r.windows = count;
    e2e::SessionOptions sessionOptions;
    sessionOptions.width = 1920;
    sessionOptions.height = 1080;
    // The peer as a user would bind it: a key of the window manager's.
    sessionOptions.openboxKeybinds = "<keybind key=\"W-space\"><action name=\"Execute\"><command>" + kPeerCommand
        + "</command></action></keybind>\n";
    e2e::XSession session(sessionOptions);
    bench::ScreenProbe probe(session.display());

    // QUORVEX_BENCH_WRAP puts a command in front of Quorvex's, e.g. a profiler.
    std::vector<std::string> command;
    if (const char* wrap = std::getenv("QUORVEX_BENCH_WRAP")) {
        // Splits on white space only, so quotes do not hold words together: "perf record -g"
        // becomes three words, with Quorvex's own path added after them.
        std::stringstream words(wrap);
        std::string word;
        while (words >> word)
            command.push_back(word);
    }
    command.push_back(QUORVEX_BINARY);
    // main sets the offscreen platform for this process, and a child would inherit it; Quorvex has
    // to draw on the session's screen.
    e2e::Process quorvex = session.spawn(command, {"QT_QPA_PLATFORM=xcb"});
    // Readiness is read from Quorvex's log, so this text must match what it prints. Keys sent
    // earlier could go unnoticed and count as missing panels.
    if (!e2e::XSession::waitFor([&] { return quorvex.output().find("[Quorvex] Event tap active") != std::string::npos; },
                                20s)) {
        note("Quorvex did not start: %s", quorvex.output().c_str());
        return r;
    }
    std::this_thread::sleep_for(1s);
    r.idleAtLaunch = bench::memoryOf(quorvex.pid());

    bench::WindowFleet fleet;
    note("N=%d: opening windows", count);
    if (!fleet.open(session, QUORVEX_TESTWINDOW, count)) {
        note("N=%d: the windows did not come up", count);
        return r;
    }
    r.secondDesktop = fleet.onSecondDesktop();
    r.minimized = fleet.minimized();
    std::this_thread::sleep_for(1s);
    // Takes in what opening the windows caused, so the first gesture does not start with those
    // events still waiting.
    probe.pump();
    r.idleWithWindows = bench::memoryOf(quorvex.pid());

    // Returns before any key is pressed: gesture and burst figures stay empty, while the two idle
    // memory readings are already taken.
    if (options.refreshOnly) {
        r.refresh = bench::measureRefresh(session.display(), 40);
        return r;
    }

    // Looked up in the session because key codes belong to its X server's keyboard map. The values
    // are given by position, so their order must follow the fields of bench::Keys.
    bench::Keys keys{session.keycode("Super_L"), session.keycode("Tab"), session.keycode("Escape"),
                     session.keycode("space")};

    // Warm-up: the first panel of a run loads what every later one reuses,
    // and the peer's first start fills its caches.
    for (int i = 0; i < 3; ++i)
        bench::runGesture(probe, keys, kPanelInstance);
    if (options.peer) {
        for (int i = 0; i < 2; ++i)
            bench::runPeer(probe, keys, kPeerInstance);
    }

    // Starting from now makes the first cold gesture wait the whole gap too, since the warm-up has
    // just filled the cache.
    bench::Moment lastTab = bench::Clock::now();
    for (int i = 0; i < options.gestures; ++i) {
        // The gap runs from the previous gesture's Tab press, not from its end. If that gesture
        // and the peer's run took 1500 ms, 2650 ms of waiting are left.
        sleepUntil(probe, lastTab + kColdGap);
        const bench::GestureTimes t = bench::runGesture(probe, keys, kPanelInstance);
        lastTab = t.tabPressed;
        record(r, t, r.coldKey);
        // The peer keeps no cache of ours: its runs fill the wait.
        if (options.peer) {
            if (auto ms = bench::runPeer(probe, keys, kPeerInstance))
                r.peer.push_back(*ms);
        }
        if ((i + 1) % 10 == 0)
            note("N=%d: cold gestures %d/%d", count, i + 1, options.gestures);
    }

    // With the defaults, the size chosen for memory runs max(30, 100) = 100 warm gestures and the
    // others 30.
    const int warmGestures = withMemory ? std::max(options.gestures, options.memoryGestures) : options.gestures;
    int done = 0;
    for (int i = 0; i < warmGestures; ++i) {
        // These follow each other without a gap, unlike the cold ones.
        record(r, bench::runGesture(probe, keys, kPanelInstance), r.warmKey);
        // The 3 is the number of warm-up gestures above and must change with that loop. With 30
        // cold gestures, the first reading, after 25 warm ones, is marked 3 + 30 + 25 = 58, and
        // the next 83.
        done = 3 + options.gestures + i + 1;
        if (withMemory && (i + 1) % 25 == 0) {
            r.trend.push_back({done, bench::memoryOf(quorvex.pid())});
            note("N=%d: warm gestures %d/%d", count, i + 1, warmGestures);
        }
    }

    // A baseline without the switcher: it shows how much of release to focus is the window
    // manager's own share.
    for (int i = 0; i < options.gestures; ++i) {
        if (auto ms = bench::runDirectActivation(probe))
            r.directActivation.push_back(*ms);
    }

    for (int i = 0; i < options.bursts; ++i) {
        // Counted before the outcome is known, so a failed burst still appears in the total.
        ++r.bursts;
        if (bench::runBurst(probe, keys, kBurstTabs))
            ++r.burstsLanded;
    }

    note("N=%d: refresh alone", count);
    // Done after the last gesture, in this process, on the same desktop and with the same windows.
    r.refresh = bench::measureRefresh(session.display(), 40);
    return r;
}

// The first line that starts with key, or simply the first line when key is empty, as for
// /proc/loadavg. A file that cannot be read gives an empty string.
std::string firstLine(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that does not search the rest.
        if (key.empty() || line.rfind(key, 0) == 0)
            return line;
    }
    return {};
}

// The text after the first colon without its leading blanks: "model name : Some CPU" gives "Some
// CPU". Without a colon only the leading blanks go, and text of blanks alone gives an empty
// string.
std::string trimmed(std::string s)
{
    const auto colon = s.find(':');
    if (colon != std::string::npos)
        s = s.substr(colon + 1);
    const auto start = s.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : s.substr(start);
}

// Prints one column for each result and one row for each figure, then the memory trends and, if
// needed, the warning about late frames.
void printTable(const std::vector<SizeResult>& results, const std::string& loadBefore, const std::string& loadAfter)
{
    using bench::cell;
    using bench::summarize;
    std::printf("\nMachine: %ld cores, %s; Xvfb 1920x1080x24 with openbox; load average before %s, after %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), trimmed(firstLine("/proc/cpuinfo", "model name")).c_str(),
                loadBefore.c_str(), loadAfter.c_str());
    std::printf("Times in ms as median / p95 / max (samples); peer: `%s` from an openbox key binding.\n\n",
                kPeerCommand.c_str());

    std::printf("| |");
    for (const auto& r : results)
        std::printf(" N = %d (%d on desktop 2, %d minimized) |", r.windows, r.secondDesktop, r.minimized);
    // Markdown wants as many cells here as in the heading: one for the row names and one for each
    // result.
    std::printf("\n|---|");
    for (std::size_t i = 0; i < results.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    // text turns one result into its cell and is called once for each column, so a row cannot fall
    // out of step with the heading.
    const auto row = [&](const char* name, auto&& text) {
        std::printf("| %s |", name);
        for (const auto& r : results)
            std::printf(" %s |", text(r).c_str());
        std::printf("\n");
    };
    const auto ms = [](const std::vector<double>& v) { return cell(summarize(v)); };
    const auto mib = [](double v) {
        char t[32];
        std::snprintf(t, sizeof t, "%.1f", v);
        return std::string(t);
    };
    row("Key to panel, cold", [&](const SizeResult& r) { return ms(r.coldKey); });
    row("Key to panel, warm", [&](const SizeResult& r) { return ms(r.warmKey); });
    row("Tab to highlight", [&](const SizeResult& r) { return ms(r.tabHighlight); });
    row("Release to focus", [&](const SizeResult& r) { return ms(r.releaseFocus); });
    row("Window manager alone: activation request to focus",
        [&](const SizeResult& r) { return ms(r.directActivation); });
    row("Peer: key to first frame", [&](const SizeResult& r) { return ms(r.peer); });
    row("Quorvex / peer, cold (medians)",
        [&](const SizeResult& r) { return bench::ratioCell(summarize(r.coldKey), summarize(r.peer)); });
    row("Quorvex / peer, warm (medians)",
        [&](const SizeResult& r) { return bench::ratioCell(summarize(r.warmKey), summarize(r.peer)); });
    row("Refresh alone, cold", [&](const SizeResult& r) { return cell(r.refresh.coldMs); });
    row("Refresh alone, warm", [&](const SizeResult& r) { return cell(r.refresh.warmMs); });
    // Counts are printed without decimals; a missing summary, as when the refresh was not
    // measured, becomes a dash.
    const auto trips = [](const std::optional<bench::Summary>& s) {
        if (!s)
            return std::string("-");
        char t[48];
        std::snprintf(t, sizeof t, "%.0f (max %.0f)", s->median, s->max);
        return std::string(t);
    };
    row("Refresh round trips, cold", [&](const SizeResult& r) { return trips(r.refresh.coldRoundTrips); });
    row("Refresh round trips, warm", [&](const SizeResult& r) { return trips(r.refresh.warmRoundTrips); });
    row("Refresh requests, cold", [&](const SizeResult& r) { return trips(r.refresh.coldRequests); });
    const auto parts = [](const bench::CallTimes& p) {
        char t[128];
        std::snprintf(t, sizeof t, "lists %.1f, screens %.1f, apps %.1f; pictures after it %.1f", p.lists, p.screens,
                      p.applications, p.pictures);
        return std::string(t);
    };
    row("Refresh, cold: mean ms in", [&](const SizeResult& r) { return parts(r.refresh.coldParts); });
    row("Refresh, warm: mean ms in", [&](const SizeResult& r) { return parts(r.refresh.warmParts); });
    row("Windows listed by the refresh", [&](const SizeResult& r) { return std::to_string(r.refresh.listed); });
    row("Tab bursts (4 Tabs + release at once) landing right", [&](const SizeResult& r) {
        return std::to_string(r.burstsLanded) + " / " + std::to_string(r.bursts);
    });
    // The two counts are independent: a gesture that showed no panel and moved no focus is in
    // both.
    row("Gestures without a panel / focus missed", [&](const SizeResult& r) {
        return std::to_string(r.panelsMissing) + " / " + std::to_string(r.focusMissed) + " of "
            + std::to_string(r.gesturesRun);
    });
    row("Resident MiB: idle after launch", [&](const SizeResult& r) { return mib(r.idleAtLaunch.rssMiB); });
    row("Resident MiB: idle with the windows", [&](const SizeResult& r) { return mib(r.idleWithWindows.rssMiB); });
    // The last reading of the trend, so gestures after the last full 25 and the later bursts are
    // not covered by it.
    row("Resident MiB: after the gestures (peak)", [&](const SizeResult& r) {
        if (r.trend.empty())
            return std::string("-");
        return mib(r.trend.back().memory.rssMiB) + " (" + mib(r.trend.back().memory.peakMiB) + ")";
    });
    for (const auto& r : results) {
        if (r.trend.empty())
            continue;
        std::printf("\nResident memory over the gestures at N = %d (MiB):", r.windows);
        for (const MemoryPoint& p : r.trend)
            std::printf(" %d: %.1f;", p.gestures, p.memory.rssMiB);
        std::printf(" peak %.1f\n", r.trend.back().memory.peakMiB);
    }
    // Summed over all sizes, since one warning serves the whole table.
    int unsure = 0;
    for (const auto& r : results)
        unsure += r.framesUnsure;
    if (unsure > 0)
        std::printf("\n%d panel frames were seen after the panel was mapped: their times may be late.\n", unsure);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    // The in-process refresh needs a GUI application, not a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // Read before the first desktop starts, to show how busy the machine was without the bench.
    const std::string loadBefore = firstLine("/proc/loadavg", "");
    std::vector<SizeResult> results;
    // Only the largest size gets the long memory run; if it is listed twice, both columns get it.
    const int largest = *std::max_element(options.sizes.begin(), options.sizes.end());
    for (int count : options.sizes)
        results.push_back(benchSize(count, options, count == largest));
    printTable(results, loadBefore, firstLine("/proc/loadavg", ""));
    return 0;
}
