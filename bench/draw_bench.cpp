// What Quorvex costs other programs' drawing: an ordinary managed client
// fills and copies rectangles as fast as the server goes, in a window and
// fullscreen, without Quorvex, with Quorvex idle and with its panel open
// (modifier held after Tab), in interleaved rounds; prints the operations
// per second and each ratio of the medians to the speed without Quorvex.
//
//   draw_bench [--rounds=N] [--seconds=S]
#include "tests/e2e/support/XSession.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Options {
    int rounds = 5;
    double seconds = 2.0;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0)
            o.rounds = std::max(1, std::atoi(arg.c_str() + 9));
        else if (arg.rfind("--seconds=", 0) == 0)
            o.seconds = std::max(0.2, std::atof(arg.c_str() + 10));
    }
    return o;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

void sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// One ordinary client on its own connection: a window the window manager
// manages, drawn into with core requests as a simple program would.
class Drawer {
public:
    explicit Drawer(e2e::XSession& session) : session_(session)
    {
        c_ = xcb_connect(session.display().c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen->black_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 20, 800, 600, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const char title[] = "drawing";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_map_window(c_, window_);
        gc_ = xcb_generate_id(c_);
        xcb_create_gc(c_, gc_, window_, 0, nullptr);
        sync(c_);
        e2e::XSession::waitFor([&] {
            for (auto w : session_.clientList())
                if (w == window_)
                    return true;
            return false;
        });
    }
    ~Drawer() { xcb_disconnect(c_); }

    xcb_window_t window() const { return window_; }

    void fullscreen(bool on)
    {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window_;
        m.type = atom(c_, "_NET_WM_STATE");
        m.data.data32[0] = on ? 1 : 0;
        m.data.data32[1] = atom(c_, "_NET_WM_STATE_FULLSCREEN");
        m.data.data32[3] = 1;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_send_event(c_, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        sync(c_);
        std::this_thread::sleep_for(300ms);
    }

    // Drawing operations per second for `seconds`: a filled rectangle and a
    // copy of part of the window within itself, a round trip every 32. All
    // of it in the window's top 180 rows, above where the panel opens, so
    // that the panel does not hide (and so spare) any of the drawing.
    double opsPerSecond(double seconds)
    {
        std::uint64_t ops = 0;
        std::uint32_t colour = 0x102030;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < 32; ++i, ++ops) {
                colour = colour * 1103515245u + 12345u;
                const std::uint32_t fg = colour & 0xffffff;
                xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &fg);
                const xcb_rectangle_t r{std::int16_t(ops % 400), std::int16_t(ops % 50), 400, 130};
                xcb_poly_fill_rectangle(c_, window_, gc_, 1, &r);
                xcb_copy_area(c_, window_, window_, gc_, 0, 0, 200, 150, 400, 30);
            }
            sync(c_);
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return double(ops) / elapsed;
    }

private:
    e2e::XSession& session_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

e2e::Process startQuorvex(e2e::XSession& session)
{
    e2e::Process quorvex = session.spawn({QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb"});
    e2e::XSession::waitFor(
        [&] { return quorvex.output().find("[Quorvex] Event tap active") != std::string::npos; }, 20s);
    // Idle: started, its first scan and any redirection done.
    std::this_thread::sleep_for(1s);
    return quorvex;
}

enum class Condition { without, idle, gesture };

// One measurement under one condition; Quorvex, when there, is started for
// it alone, so no round inherits another's state.
double measure(e2e::XSession& session, Drawer& drawer, Condition condition, double seconds)
{
    if (condition == Condition::without)
        return drawer.opsPerSecond(seconds);
    e2e::Process quorvex = startQuorvex(session);
    if (condition == Condition::gesture) {
        session.keyDown("Super_L");
        session.tap("Tab");
        const bool shown = e2e::XSession::waitFor(
            [&] { return quorvex.output().find("Setting isSwitcherVisible = true") != std::string::npos; }, 5s);
        if (!shown)
            std::fprintf(stderr, "the panel did not open: %s\n", quorvex.output().c_str());
        // Its pictures are taken just after it opens: they belong to the gesture.
    }
    const double ops = drawer.opsPerSecond(seconds);
    if (condition == Condition::gesture) {
        session.tap("Escape");
        session.keyUp("Super_L");
    }
    quorvex.kill(SIGTERM);
    quorvex.wait(5s);
    return ops;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    e2e::SessionOptions sessionOptions;
    // Tall enough that the panel, centred, stays below the drawing.
    sessionOptions.width = 1280;
    sessionOptions.height = 1024;
    e2e::XSession session(sessionOptions);
    Drawer drawer(session);

    std::printf("Drawing, operations per second: median of %d rounds of %.1f s, conditions interleaved\n\n",
                options.rounds, options.seconds);
    std::printf("| | without Quorvex | Quorvex idle | ratio | panel open | ratio |\n");
    std::printf("|---|---|---|---|---|---|\n");
    const Condition order[] = {Condition::without, Condition::idle, Condition::gesture};
    for (bool fullscreen : {false, true}) {
        drawer.fullscreen(fullscreen);
        std::vector<double> results[3];
        for (int round = 0; round < options.rounds; ++round) {
            // Each condition comes first in turn, so that a drift of the
            // machine falls on all alike.
            for (int k = 0; k < 3; ++k) {
                const Condition c = order[(round + k) % 3];
                results[int(c)].push_back(measure(session, drawer, c, options.seconds));
            }
        }
        const double without = median(results[0]);
        const auto ratio = [&](double v) { return without > 0 ? v / without : 0.0; };
        const double idle = median(results[1]);
        const double gesture = median(results[2]);
        std::printf("| %s | %.0f | %.0f | %.3f | %.0f | %.3f |\n", fullscreen ? "fullscreen" : "in a window", without,
                    idle, ratio(idle), gesture, ratio(gesture));
        std::fflush(stdout);
    }
    return 0;
}
