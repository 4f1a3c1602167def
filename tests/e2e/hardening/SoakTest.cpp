// Gestures by the dozen (200 in the sanitizer run) among hostile windows
// while windows come, go and change under Quorvex: it stays up, lists every
// well-formed window once, raises the one the strip showed, and never keeps
// the keyboard.
#include "tests/e2e/hardening/HostileDesktop.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace e2e {
namespace {

int fromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

bool listed(const std::vector<WindowInfo>& list, xcb_window_t window)
{
    return std::any_of(list.begin(), list.end(), [&](const WindowInfo& w) { return w.windowID == window; });
}

// Once the window manager lists it, every reader sees the same window.
bool managedBy(XSession& session, xcb_window_t window, const std::function<void()>& meanwhile)
{
    return XSession::waitFor([&] {
        meanwhile();
        const auto list = session.clientList();
        return std::find(list.begin(), list.end(), window) != list.end();
    }, 20s);
}

std::ptrdiff_t position(const std::vector<WindowInfo>& list, xcb_window_t window)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) { return w.windowID == window; });
    return it == list.end() ? -1 : it - list.begin();
}

// Where a client that never showed its window is: its state, what the
// kernel has it waiting on, and its stack where readable, so that a client
// stuck before its first request is told apart from one the X server does
// not serve.
std::string whereIs(pid_t pid)
{
    auto read = [&](const char* what) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string state = read("status");
    if (const auto at = state.find("State:"); at != std::string::npos)
        state = state.substr(at, state.find('\n', at) - at);
    return "pid " + std::to_string(pid) + ", " + state + ", waiting in " + read("wchan") + "; stack:\n" + read("stack");
}

std::string describe(const std::vector<WindowInfo>& list)
{
    std::string out;
    for (const WindowInfo& w : list)
        out += std::to_string(w.windowID) + " ";
    return out;
}

struct Transient {
    TestWindow client;
    bool wellFormed;
};

TEST_F(HostileDesktop, GesturesAmongHostileAndVanishingWindows)
{
    const int gestures = fromEnvironment("QUORVEX_SOAK_GESTURES", 200);
    // Whether a sampled gesture must find every window where the test's own
    // catalogue predicts it, and raise exactly the predicted one. Under the
    // sanitizers (several times slower, scripts/test-sanitizers) the test's
    // view of a churning desktop does not always match the one Quorvex takes
    // a moment later; QUORVEX_SOAK_STRICT=0 there prints and counts each
    // difference. Crashes, sanitizer reports, a window listed twice and a
    // grab left behind fail either way.
    const bool strict = fromEnvironment("QUORVEX_SOAK_STRICT", 1) != 0;
    int focusMisses = 0;
    int differences = 0;
    auto expect = [&](bool ok, const std::string& what) {
        if (ok)
            return;
        ++differences;
        if (strict)
            ADD_FAILURE() << what;
        else
            std::printf("soak: not as predicted: %s\n", what.c_str());
    };
    const auto seed = static_cast<unsigned>(fromEnvironment("QUORVEX_SOAK_SEED", 9));
    std::printf("soak: %d gestures, seed %u (QUORVEX_SOAK_GESTURES, QUORVEX_SOAK_SEED)\n", gestures, seed);
    std::mt19937 random(seed);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    std::vector<TestWindow> steady;
    for (int i = 0; i < 3; ++i)
        steady.push_back(spawnWindow({"--title=steady " + std::to_string(i), "--class=steady,Steady",
                                      "--geometry=400x300+" + std::to_string(60 + 200 * i) + "+80"}));
    const std::vector<TestWindow> hostile = spawnHostileWindows();
    // Quorvex and the test's catalogue both follow the activations from the
    // launch on: the churn starts after it, so that both see every one.
    launch();
    if (HasFatalFailure())
        return;
    std::vector<TestWindow> churners;
    for (int i = 0; i < 2; ++i)
        churners.push_back(spawnWindow({"--title=churn " + std::to_string(i), "--class=churn,Churn",
                                        "--churn=20," + std::to_string(seed + unsigned(i))}));

    // What the window list says of a window, for the failure messages.
    auto entryOf = [&](xcb_window_t window) {
        const platform::Value all = services->windowServer().copyWindowList(platform::windowlist::all);
        const platform::List* list = all.asList();
        for (const platform::Value& v : list ? *list : platform::List{}) {
            const platform::Dict* e = v.asDict();
            auto number = e && e->contains(platform::windowkey::number) ? e->at(platform::windowkey::number).asUInt32()
                                                                         : std::nullopt;
            if (!number || *number != window)
                continue;
            std::string out = "listed by the window server:";
            for (const auto& [key, value] : *e) {
                out += std::string(" ") + key + "=";
                if (auto* text = value.asString())
                    out += text->substr(0, 30);
                else if (auto n = value.asDouble())
                    out += std::to_string(*n);
                else if (auto b = value.asBool())
                    out += *b ? "true" : "false";
                else if (auto* d = value.asDict())
                    for (const auto& [k, n] : *d)
                        out += k + ":" + std::to_string(n.asDouble().value_or(-1)) + ",";
                else
                    out += "?";
            }
            const auto pid = e->at(platform::windowkey::ownerPID).asInt32();
            const auto app = pid ? services->applications().runningApplication(*pid) : std::nullopt;
            out += std::string("; picture: ") + (services->windowServer().createWindowImage(window) ? "yes" : "none");
            out += std::string("; regular application: ")
                + (app && app->activationPolicy == platform::ActivationPolicy::regular ? "yes" : "no");
            return out;
        }
        return std::string("not in the window server's list");
    };
    std::vector<Transient> transients;
    int spawned = 0;
    int killed = 0;
    int neverShown = 0;
    // Windows appear and vanish, also between the keys of a gesture.
    auto disturb = [&] {
        const int roll = below(10);
        if (roll < 2 && transients.size() < 12) {
            const bool plain = below(2) == 0;
            const auto& table = hostileWindows();
            const std::vector<std::string> args = plain
                ? std::vector<std::string>{"--title=transient " + std::to_string(spawned), "--class=transient,Transient"}
                : table[std::size_t(below(int(table.size())))].args;
            transients.push_back({spawnWindow(args, false), plain});
            ++spawned;
        } else if (roll < 4 && !transients.empty()) {
            const auto at = transients.begin() + below(int(transients.size()));
            at->client.process.kill(SIGKILL);
            at->client.process.wait(5s);
            transients.erase(at);
            ++killed;
        }
    };

    int checks = 0;
    for (int g = 0; g < gestures; ++g) {
        SCOPED_TRACE(testing::Message() << "gesture " << g << " of seed " << seed);
        const bool check = g % 8 == 7 || g == gestures - 1;
        if (!check) {
            const int tabs = 1 + below(7);
            const bool escape = below(4) == 0;
            gesture(tabs, escape, std::chrono::milliseconds(10 + below(50)), disturb);
        } else {
            // The churning windows hold still and every new window is up, so
            // that the test reads what Quorvex reads when the gesture starts.
            for (auto& c : churners)
                c.process.kill(SIGSTOP);
            for (auto t = transients.begin(); t != transients.end();) {
                const bool shown = XSession::waitFor([&] {
                    followActivations();
                    return announced(t->client.process).has_value();
                }, 20s);
                if (!shown) {
                    // A client of the test's own that never got its window on
                    // screen says nothing of Quorvex, but its half-made window
                    // would be in one list and not the other: it goes, its
                    // window with it, and where it stood is printed.
                    std::printf("soak: a test client never showed its window (output: \"%s\"); %s\n",
                                t->client.process.output().c_str(), whereIs(t->client.process.pid()).c_str());
                    ++neverShown;
                    t->client.process.kill(SIGKILL);
                    t->client.process.wait(5s);
                    t = transients.erase(t);
                    continue;
                }
                t->client.window = announced(t->client.process).value_or(0);
                expect(managedBy(*session, t->client.window, [&] { followActivations(); }),
                       "transient window " + std::to_string(t->client.window) + " never managed");
                ++t;
            }
            // The strip is in order of use, which on a churning desktop the
            // test and Quorvex each read a few milliseconds apart. Two uses
            // the test makes itself, each seen through before the next, give
            // an order both know: any window, hostile ones too, ends up
            // second in the strip. While other windows churn, an idle Quorvex
            // reads events in bursts (150 ms apart) and two uses within one
            // burst read as the last alone: the uses come a person's pace
            // apart, more than a burst.
            auto use = [&](xcb_window_t window) {
                session->activate(window);
                const bool active = XSession::waitFor([&] {
                    followActivations();
                    return session->activeWindow() == window;
                }, 2s);
                followActivations(300ms);
                return active;
            };
            {
                std::vector<WindowInfo> candidates = catalogue();
                std::shuffle(candidates.begin(), candidates.end(), random);
                int used = 0;
                for (const WindowInfo& w : candidates) {
                    if (used < 2 && use(w.windowID))
                        ++used;
                }
            }
            // A window just managed may still be growing from the frame's
            // first size; every well-formed one is listed once it has.
            std::vector<WindowInfo> list;
            XSession::waitFor([&] {
                list = catalogue();
                return std::all_of(transients.begin(), transients.end(),
                                   [&](const Transient& t) { return !t.wellFormed || listed(list, t.client.window); });
            }, 20s);
            ASSERT_FALSE(list.empty());
            std::set<std::uint32_t> unique;
            for (const WindowInfo& w : list)
                EXPECT_TRUE(unique.insert(w.windowID).second) << "listed twice: " << w.windowID;
            for (const auto& s : steady)
                expect(listed(list, s.window), "steady window " + std::to_string(s.window) + " missing");
            for (std::size_t i = 0; i < hostile.size(); ++i) {
                if (hostileWindows()[i].listed) {
                    expect(listed(list, hostile[i].window), hostileWindows()[i].name + " missing");
                }
            }
            for (const auto& t : transients) {
                if (t.wellFormed) {
                    expect(listed(list, t.client.window), "transient window " + std::to_string(t.client.window)
                                                               + " never listed: " + entryOf(t.client.window));
                }
            }

            // Only the two uses above are known alike; past the end the
            // highlight wraps to them.
            const int n = int(list.size());
            const int choices[] = {1, n, n + 1};
            const int tabs = choices[below(3)];
            gesture(tabs, false, 80ms);
            const std::size_t index = list.size() >= 2 ? std::size_t(tabs) % list.size() : 0;
            const xcb_window_t expected = list[index].windowID;
            const bool raised = XSession::waitFor([&] {
                followActivations();
                return session->activeWindow() == expected;
            }, 5s);
            focusMisses += raised ? 0 : 1;
            if (!raised) {
                const xcb_window_t active = session->activeWindow();
                expect(false, std::to_string(tabs) + " tabs over " + std::to_string(list.size()) + " windows: expected "
                                  + std::to_string(expected) + " (" + list[index].windowName.substr(0, 40) + ") at "
                                  + std::to_string(index) + ", active " + std::to_string(active) + " at "
                                  + std::to_string(position(list, active)) + "; now listed: " + describe(catalogue()));
            }
            for (auto& c : churners)
                c.process.kill(SIGCONT);
            ++checks;
        }
        ASSERT_TRUE(keyboardReleased()) << "the keyboard is still grabbed";
        ASSERT_TRUE(quorvex.running()) << quorvex.output();
    }

    std::uint64_t churned = 0;
    for (auto& c : churners) {
        c.process.kill(SIGTERM);
        c.process.wait(5s);
        const std::string out = c.process.output();
        if (const auto at = out.find("churned "); at != std::string::npos)
            churned += std::stoull(out.substr(at + 8));
    }
    std::printf("soak: %d gestures (%d checked against the catalogue, %d of those raised another window; "
                "%d differences from the prediction in all), %zu hostile windows, %d windows started and %d killed during gestures "
                "(%d never showed a window), %llu random changes by the churning windows\n",
                gestures, checks, focusMisses, differences, hostile.size(), spawned, killed, neverShown,
                static_cast<unsigned long long>(churned));
    quitAndCheckOutput();
}

} // namespace
} // namespace e2e
