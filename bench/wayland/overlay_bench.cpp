// How soon the strip is on screen on sway: from the binding event of
// Super+Tab to the strip's first frame, at 10 and 50 windows, on a private
// headless sway. A client of our own (focus_probe) holds the keyboard and
// stamps both ends on one clock: sway's binding event on its IPC, and the
// keyboard leaving it, which sway does as the strip's surface is mapped
// with its first frame. Ten windows to a workspace, as a person might keep them.
//
//   overlay_bench [--sizes=10,50] [--gestures=30] [--gap-ms=250]
//
// Prints progress on stderr and the table (Markdown) on stdout.
#include "bench/BenchArgs.h"
#include "bench/BenchStats.h"
#include "tests/e2e/wayland/support/SwaySession.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using e2e::wayland::SwaySession;

namespace {

struct Options {
    std::vector<int> sizes{10, 50};
    int gestures = 30;
    int gapMs = 250;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name) { return bench::argValue(arg, name); };
        if (auto v = value("--sizes")) {
            o.sizes = bench::intList(*v);
        } else if (auto g = value("--gestures")) {
            o.gestures = std::max(1, std::stoi(*g));
        } else if (auto gap = value("--gap-ms")) {
            o.gapMs = std::max(0, std::stoi(*gap));
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            std::exit(2);
        }
    }
    return o;
}

struct Stamp {
    std::string what; // "binding", "leave" or "enter"
    long long nanoseconds = 0;
};

std::vector<Stamp> stamps(const e2e::Process& probe)
{
    std::vector<Stamp> out;
    std::stringstream lines(probe.output());
    std::string what;
    long long when = 0;
    while (lines >> what >> when)
        out.push_back({what, when});
    return out;
}

// The first `what` at or after `from`.
std::optional<std::size_t> find(const std::vector<Stamp>& all, const std::string& what, std::size_t from)
{
    for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i].what == what)
            return i;
    }
    return std::nullopt;
}

std::optional<bench::Summary> measure(int windows, const Options& options)
{
    SwaySession sway;
    e2e::Process probe = sway.spawn({sway.install(QUORVEX_FOCUS_PROBE), "--windows=" + std::to_string(windows)});
    const auto probeWindows = [&] {
        std::vector<e2e::wayland::SwayWindow> found;
        for (auto& w : sway.windows()) {
            if (w.appId == "quorvex-focus-probe")
                found.push_back(w);
        }
        return found;
    };
    if (!SwaySession::waitFor([&] { return probeWindows().size() == static_cast<std::size_t>(windows); }, 60s)) {
        std::fprintf(stderr, "the probe's windows did not appear: %s\n", probe.output().c_str());
        return std::nullopt;
    }
    const auto all = probeWindows();
    for (std::size_t i = 10; i < all.size(); ++i)
        sway.moveToWorkspace(all[i].id, std::to_string(i / 10 + 1));
    sway.command("workspace 1");
    sway.focus(all.front().id);

    e2e::Process quorvex = sway.spawn({sway.install(QUORVEX_BINARY)}, {"QT_QPA_PLATFORM"});
    if (!SwaySession::waitFor([&] { return quorvex.output().find("[Quorvex] Event tap active") != std::string::npos; },
                              60s)) {
        std::fprintf(stderr, "Quorvex did not start:\n%s\n", quorvex.output().c_str());
        return std::nullopt;
    }

    std::vector<double> latencies;
    constexpr int warmUp = 3;
    for (int g = 0; g < warmUp + options.gestures; ++g) {
        const std::size_t from = stamps(probe).size();
        std::optional<std::size_t> binding, leave;
        {
            e2e::wayland::KeyHold held = sway.hold({"-M", "logo", "-k", "Tab"}, {"-m", "logo"});
            const bool shown = SwaySession::waitFor([&] {
                const auto now = stamps(probe);
                binding = find(now, "binding", from);
                leave = binding ? find(now, "leave", *binding) : std::nullopt;
                return leave.has_value();
            });
            held.release();
            if (!shown) {
                std::fprintf(stderr, "gesture %d: no strip took the keyboard\n%s\n", g, quorvex.output().c_str());
                return std::nullopt;
            }
        }
        const auto now = stamps(probe);
        if (g >= warmUp)
            latencies.push_back(double(now[*leave].nanoseconds - now[*binding].nanoseconds) / 1e6);
        // The keyboard back with a window before the next gesture.
        SwaySession::waitFor([&] { return find(stamps(probe), "enter", *leave).has_value(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(options.gapMs));
    }
    std::fprintf(stderr, "%d windows: %zu gestures\n", windows, latencies.size());
    return bench::summarize(latencies);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    std::printf("| Windows | Binding event to the strip's first frame, ms: median / p95 / max (gestures) |\n");
    std::printf("|--------:|:---------------------------------------------|\n");
    int status = 0;
    for (const int size : options.sizes) {
        const auto summary = measure(size, options);
        if (!summary)
            status = 1;
        std::printf("| %d | %s |\n", size, bench::cell(summary).c_str());
        std::fflush(stdout);
    }
    return status;
}
