// An XCB client for the end-to-end tests: one window with the properties its
// arguments choose, painted in one colour until killed. Most options exist to
// play a hostile or careless program: lying, oversized or malformed
// properties, absurd geometry, and windows that change under the reader.
//
//   testwindow [--option=value ...]
//     --title=TEXT           _NET_WM_NAME (UTF-8) and WM_NAME
//     --title-hex=HEX        _NET_WM_NAME from raw bytes (e.g. invalid UTF-8); no WM_NAME
//     --wm-name-hex=HEX      WM_NAME (STRING) from raw bytes; no _NET_WM_NAME
//     --title-repeat=N       the title (either kind) N times over, e.g. 64 KiB of it
//     --class=INSTANCE,CLASS WM_CLASS
//     --gtk-app-id=ID        _GTK_APPLICATION_ID (UTF-8), as GTK 4 programs set it
//     --class-hex=HEX        WM_CLASS from raw bytes as they stand (NULs included or not)
//     --no-class             no WM_CLASS at all
//     --geometry=WxH+X+Y     size and position (the position is asked for, as a user would);
//                            X+Y may be negative ("+-500+-500"). X sizes are 16-bit and never
//                            zero, so the window itself is clamped to 1..65535 and -32768..32767
//                            while WM_NORMAL_HINTS claim exactly what was asked (0x0, 100000x100000)
//     --color=RRGGBB         fill colour
//     --pid=N|none           _NET_WM_PID (default: our own); a negative N is stored as its
//                            32-bit two's complement, as a careless client would
//     --type=NAME            _NET_WM_WINDOW_TYPE_<NAME> (normal, dialog, dock, utility, ...)
//     --skip-taskbar         _NET_WM_STATE_SKIP_TASKBAR
//     --opacity=F            _NET_WM_WINDOW_OPACITY, 0..1
//     --icon=WxH:RRGGBB      _NET_WM_ICON: one solid icon of any size (4096x4096 is 64 MiB,
//                            written in pieces below the server's request limit)
//     --icon-raw=N,N,...     _NET_WM_ICON: these 32-bit values as they stand (sizes may lie)
//     --icon-many=N          _NET_WM_ICON: N solid icons, 1x1 up to NxN
//     --input=0|1            WM_HINTS input field
//     --desktop=N            _NET_WM_DESKTOP asked for before mapping
//     --iconic               start minimized (WM_HINTS initial state)
//     --twin=TITLE           a second window of this process, alike but for its title
//     --refocus-when-shown   as a browser does: each time the window is mapped again (its
//                            workspace shown again), ask the window manager for the focus
//     --churn=MS[,SEED]      every MS milliseconds one change at random (SEED, default 1):
//                            unmap or map again, move to another desktop, resize, a new title
//                            of raw bytes, a new icon, or destroy and create again (a new id)
// Prints "window 0x<id>" once the window is mapped, and "twin 0x<id>" for the twin.
// With --churn, SIGTERM ends it after printing "churned <count>".
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct WindowOptions {
    std::optional<std::string> netName;
    std::optional<std::string> wmName;
    std::optional<std::string> gtkAppId;
    int titleRepeat = 1;
    std::optional<std::string> wmClass = std::string("testwindow\0TestWindow\0", 22);
    int width = 300, height = 200, x = 0, y = 0;
    bool position = false;
    std::uint32_t color = 0x808080;
    std::optional<std::uint32_t> pid = static_cast<std::uint32_t>(getpid());
    std::string type;
    bool skipTaskbar = false;
    std::optional<double> opacity;
    std::vector<std::uint32_t> icon;
    std::optional<bool> input;
    std::optional<std::uint32_t> desktop;
    bool iconic = false;
    bool refocusWhenShown = false;
    std::optional<std::string> twin;
    int churnMs = 0;
    unsigned churnSeed = 1;
};

std::string repeated(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(std::max(times, 0)));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

void appendSolidIcon(std::vector<std::uint32_t>& icon, std::uint32_t w, std::uint32_t h, std::uint32_t rgb)
{
    icon.push_back(w);
    icon.push_back(h);
    icon.insert(icon.end(), std::size_t(w) * h, 0xff000000u | rgb);
}

std::string fromHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<std::uint32_t> numbers(const std::string& list)
{
    std::vector<std::uint32_t> out;
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find(',', pos);
        if (end == std::string::npos)
            end = list.size();
        out.push_back(static_cast<std::uint32_t>(std::stoul(list.substr(pos, end - pos), nullptr, 0)));
        pos = end + 1;
    }
    return out;
}

using Handler = std::function<void(WindowOptions&, const std::string&)>;

const std::vector<std::pair<std::string, Handler>> kOptions = {
    {"title", [](WindowOptions& s, const std::string& v) { s.netName = v; s.wmName = v; }},
    {"title-hex", [](WindowOptions& s, const std::string& v) { s.netName = fromHex(v); s.wmName.reset(); }},
    {"wm-name-hex", [](WindowOptions& s, const std::string& v) { s.wmName = fromHex(v); s.netName.reset(); }},
    {"title-repeat", [](WindowOptions& s, const std::string& v) { s.titleRepeat = std::stoi(v); }},
    {"class", [](WindowOptions& s, const std::string& v) {
         const auto comma = v.find(',');
         s.wmClass = v.substr(0, comma) + '\0' + (comma == std::string::npos ? v : v.substr(comma + 1)) + '\0';
     }},
    {"class-hex", [](WindowOptions& s, const std::string& v) { s.wmClass = fromHex(v); }},
    {"gtk-app-id", [](WindowOptions& s, const std::string& v) { s.gtkAppId = v; }},
    {"no-class", [](WindowOptions& s, const std::string&) { s.wmClass.reset(); }},
    {"geometry", [](WindowOptions& s, const std::string& v) {
         int n = std::sscanf(v.c_str(), "%dx%d+%d+%d", &s.width, &s.height, &s.x, &s.y);
         s.position = n == 4;
     }},
    {"color", [](WindowOptions& s, const std::string& v) { s.color = static_cast<std::uint32_t>(std::stoul(v, nullptr, 16)); }},
    {"pid", [](WindowOptions& s, const std::string& v) {
         if (v == "none")
             s.pid.reset();
         else
             s.pid = static_cast<std::uint32_t>(std::stoul(v));
     }},
    {"type", [](WindowOptions& s, const std::string& v) { s.type = v; }},
    {"skip-taskbar", [](WindowOptions& s, const std::string&) { s.skipTaskbar = true; }},
    {"opacity", [](WindowOptions& s, const std::string& v) { s.opacity = std::stod(v); }},
    {"icon", [](WindowOptions& s, const std::string& v) {
         unsigned w = 0, h = 0, rgb = 0;
         std::sscanf(v.c_str(), "%ux%u:%x", &w, &h, &rgb);
         s.icon.clear();
         appendSolidIcon(s.icon, w, h, rgb);
     }},
    {"icon-raw", [](WindowOptions& s, const std::string& v) { s.icon = numbers(v); }},
    {"icon-many", [](WindowOptions& s, const std::string& v) {
         s.icon.clear();
         const auto n = static_cast<std::uint32_t>(std::stoul(v));
         for (std::uint32_t side = 1; side <= n; ++side)
             appendSolidIcon(s.icon, side, side, side * 0x010203u);
     }},
    {"input", [](WindowOptions& s, const std::string& v) { s.input = v != "0"; }},
    {"desktop", [](WindowOptions& s, const std::string& v) { s.desktop = static_cast<std::uint32_t>(std::stoul(v)); }},
    {"iconic", [](WindowOptions& s, const std::string&) { s.iconic = true; }},
    {"twin", [](WindowOptions& s, const std::string& v) { s.twin = v; }},
    {"refocus-when-shown", [](WindowOptions& s, const std::string&) { s.refocusWhenShown = true; }},
    {"churn", [](WindowOptions& s, const std::string& v) {
         std::sscanf(v.c_str(), "%d,%u", &s.churnMs, &s.churnSeed);
     }},
};

bool parse(int argc, char** argv, WindowOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0)
            return false;
        const auto eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        bool known = false;
        for (const auto& [option, handler] : kOptions) {
            if (option == name) {
                handler(options, value);
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "testwindow: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    if (options.netName)
        options.netName = repeated(*options.netName, options.titleRepeat);
    if (options.wmName)
        options.wmName = repeated(*options.wmName, options.titleRepeat);
    return true;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

// Large values go in pieces: a 4096x4096 icon is far over any request limit.
void setProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format,
                 const void* data, std::size_t count)
{
    const std::size_t unit = static_cast<std::size_t>(format / 8);
    // Pieces as large as the server takes (its limit is in 4-byte units, the
    // request's header included), so the server copies the growing value few times.
    const std::size_t piece = (std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64) / unit;
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(piece, count - done);
        xcb_change_property(c, done == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, w, property, type,
                            static_cast<std::uint8_t>(format), static_cast<std::uint32_t>(n),
                            static_cast<const char*>(data) + done * unit);
        done += n;
    } while (done < count);
}

// Each entry writes one property when the options asks for it.
using Writer = std::function<void(xcb_connection_t*, xcb_window_t, const WindowOptions&)>;

const std::vector<Writer> kWriters = {
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (s.netName)
            setProperty(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8, s.netName->data(), s.netName->size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (s.wmName)
            setProperty(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, s.wmName->data(), s.wmName->size());
        if (s.gtkAppId)
            setProperty(c, w, atom(c, "_GTK_APPLICATION_ID"), atom(c, "UTF8_STRING"), 8, s.gtkAppId->data(),
                        s.gtkAppId->size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (s.wmClass)
            setProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, s.wmClass->data(), s.wmClass->size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (s.pid)
            setProperty(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &*s.pid, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (s.type.empty())
            return;
        std::string name = "_NET_WM_WINDOW_TYPE_";
        for (char ch : s.type)
            name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        const xcb_atom_t t = atom(c, name);
        setProperty(c, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &t, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (!s.skipTaskbar)
            return;
        const xcb_atom_t state = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        setProperty(c, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, &state, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (!s.opacity)
            return;
        const auto v = static_cast<std::uint32_t>(*s.opacity * 4294967295.0);
        setProperty(c, w, atom(c, "_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, &v, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (!s.icon.empty())
            setProperty(c, w, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, s.icon.data(), s.icon.size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        if (s.desktop)
            setProperty(c, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, &*s.desktop, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        xcb_icccm_wm_hints_t hints{};
        if (s.input)
            xcb_icccm_wm_hints_set_input(&hints, *s.input);
        if (s.iconic)
            xcb_icccm_wm_hints_set_iconic(&hints);
        else
            xcb_icccm_wm_hints_set_normal(&hints);
        xcb_icccm_set_wm_hints(c, w, &hints);
    },
    [](xcb_connection_t* c, xcb_window_t w, const WindowOptions& s) {
        xcb_size_hints_t hints{};
        if (s.position)
            xcb_icccm_size_hints_set_position(&hints, 1, s.x, s.y);
        xcb_icccm_size_hints_set_size(&hints, 1, s.width, s.height);
        xcb_icccm_set_wm_normal_hints(c, w, &hints);
    },
};

std::uint16_t side(int v)
{
    return static_cast<std::uint16_t>(std::clamp(v, 1, 65535));
}

std::int16_t coordinate(int v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

xcb_window_t makeWindow(xcb_connection_t* c, const xcb_screen_t* screen, const WindowOptions& options)
{
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {options.color, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                                                       | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, coordinate(options.x), coordinate(options.y),
                      side(options.width), side(options.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    for (const auto& write : kWriters)
        write(c, w, options);
    xcb_map_window(c, w);
    return w;
}

volatile std::sig_atomic_t terminated = 0;

void onTerminate(int)
{
    terminated = 1;
}

// Changes the window at random, so that readers meet it half-way through a
// change: gone between two requests, unmapped during a capture, moved to
// another desktop or resized between the list and the picture.
class Churner {
public:
    Churner(xcb_connection_t* c, const xcb_screen_t* screen, const WindowOptions& options, xcb_window_t window)
        : c_(c), screen_(screen), options_(options), window_(window), random_(options.churnSeed)
    {
    }

    std::uint64_t count() const { return count_; }

    void step()
    {
        ++count_;
        switch (pick(6)) {
        case 0:
            if (mapped_)
                xcb_unmap_window(c_, window_);
            else
                xcb_map_window(c_, window_);
            mapped_ = !mapped_;
            break;
        case 1: {
            // Desktop 0xFFFFFFFF is "all desktops"; others may not exist.
            const std::uint32_t desktops[] = {0, 1, 2, 3, 7, 0xFFFFFFFFu};
            sendToRoot("_NET_WM_DESKTOP", {desktops[pick(6)], 1});
            break;
        }
        case 2: {
            const std::uint32_t sides[] = {1, 40, 101, 300, 900, 3000};
            const std::uint32_t size[] = {sides[pick(6)], sides[pick(6)]};
            xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            break;
        }
        case 3: {
            std::string title(pick(300), '\0');
            for (char& ch : title)
                ch = static_cast<char>(pick(256));
            setProperty(c_, window_, atom(c_, "_NET_WM_NAME"), atom(c_, "UTF8_STRING"), 8, title.data(), title.size());
            break;
        }
        case 4: {
            // Whole, lying about its size, or of no size at all.
            std::vector<std::uint32_t> icon;
            const std::uint32_t kind = pick(3);
            if (kind == 0)
                appendSolidIcon(icon, 16, 16, 0x00ff00);
            else if (kind == 1)
                icon = {64, 64, 0xffffffffu};
            else
                icon = {0, 0};
            setProperty(c_, window_, atom(c_, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, icon.data(), icon.size());
            break;
        }
        default:
            xcb_destroy_window(c_, window_);
            window_ = makeWindow(c_, screen_, options_);
            mapped_ = true;
            break;
        }
        xcb_flush(c_);
    }

private:
    std::uint32_t pick(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_); }

    void sendToRoot(const char* type, std::vector<std::uint32_t> data)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window_;
        e.type = atom(c_, type);
        for (std::size_t i = 0; i < data.size() && i < 5; ++i)
            e.data.data32[i] = data[i];
        xcb_send_event(c_, 0, screen_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
    }

    xcb_connection_t* c_;
    const xcb_screen_t* screen_;
    const WindowOptions& options_;
    xcb_window_t window_;
    bool mapped_ = true;
    std::mt19937 random_;
    std::uint64_t count_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    WindowOptions options;
    if (!parse(argc, argv, options))
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "testwindow: cannot connect\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = makeWindow(c, screen, options);
    xcb_window_t twin = XCB_WINDOW_NONE;
    if (options.twin) {
        WindowOptions other = options;
        other.netName = other.wmName = *options.twin;
        other.x += 30;
        other.y += 30;
        twin = makeWindow(c, screen, other);
    }
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &options.color);
    xcb_flush(c);

    std::optional<Churner> churner;
    if (options.churnMs > 0) {
        churner.emplace(c, screen, options, w);
        struct sigaction action {};
        action.sa_handler = onTerminate;
        sigaction(SIGTERM, &action, nullptr);
    }

    bool announced = false;
    int maps = 0;
    const xcb_atom_t timeProbe = options.refocusWhenShown ? atom(c, "_QUORVEX_TEST_TIME") : xcb_atom_t{XCB_ATOM_NONE};
    auto handle = [&](xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (options.refocusWhenShown && type == XCB_MAP_NOTIFY
            && reinterpret_cast<xcb_map_notify_event_t*>(event)->window == w && ++maps > 1) {
            // The request needs a time of the server's: a property change brings one.
            xcb_change_property(c, XCB_PROP_MODE_APPEND, w, timeProbe, XCB_ATOM_STRING, 8, 0, nullptr);
            xcb_flush(c);
        }
        if (options.refocusWhenShown && type == XCB_PROPERTY_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->window == w && e->atom == timeProbe) {
                xcb_client_message_event_t m{};
                m.response_type = XCB_CLIENT_MESSAGE;
                m.format = 32;
                m.window = w;
                m.type = atom(c, "_NET_ACTIVE_WINDOW");
                m.data.data32[0] = 1; // an application asking for itself
                m.data.data32[1] = e->time;
                xcb_send_event(c, 0, screen->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&m));
                xcb_flush(c);
            }
        }
        if (type == XCB_EXPOSE) {
            const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            const xcb_rectangle_t r{static_cast<std::int16_t>(e->x), static_cast<std::int16_t>(e->y), e->width, e->height};
            xcb_poly_fill_rectangle(c, e->window, gc, 1, &r);
            xcb_flush(c);
        }
        if ((type == XCB_MAP_NOTIFY || type == XCB_EXPOSE || options.iconic) && !announced) {
            if (twin != XCB_WINDOW_NONE)
                std::printf("twin 0x%x\n", twin);
            std::printf("window 0x%x\n", w);
            std::fflush(stdout);
            announced = true;
        }
        std::free(event);
    };

    if (!churner) {
        while (xcb_generic_event_t* event = xcb_wait_for_event(c))
            handle(event);
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + std::chrono::milliseconds(options.churnMs);
    while (!terminated && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            handle(event);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(std::max<long long>(wait, 0))) < 0 && errno != EINTR)
            return 1;
        if (Clock::now() >= next) {
            churner->step();
            next = Clock::now() + std::chrono::milliseconds(options.churnMs);
        }
    }
    std::printf("churned %llu\n", static_cast<unsigned long long>(churner->count()));
    std::fflush(stdout);
    return 0;
}
