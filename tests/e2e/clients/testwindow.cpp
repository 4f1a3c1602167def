// A plain XCB client for the end-to-end tests: one window with the
// properties its arguments choose, painted in one colour until killed.
//
//   testwindow [--option=value ...]
//     --title=TEXT           _NET_WM_NAME (UTF-8) and WM_NAME
//     --title-hex=HEX        _NET_WM_NAME from raw bytes (e.g. invalid UTF-8); no WM_NAME
//     --wm-name-hex=HEX      WM_NAME (STRING) from raw bytes; no _NET_WM_NAME
//     --class=INSTANCE,CLASS WM_CLASS
//     --geometry=WxH+X+Y     size and position (the position is asked for, as a user would)
//     --color=RRGGBB         fill colour
//     --pid=N|none           _NET_WM_PID (default: our own)
//     --type=NAME            _NET_WM_WINDOW_TYPE_<NAME> (normal, dialog, dock, utility, ...)
//     --skip-taskbar         _NET_WM_STATE_SKIP_TASKBAR
//     --opacity=F            _NET_WM_WINDOW_OPACITY, 0..1
//     --icon=WxH:RRGGBB      _NET_WM_ICON: one solid icon
//     --icon-raw=N,N,...     _NET_WM_ICON: these 32-bit values as they stand (sizes may lie)
//     --input=0|1            WM_HINTS input field
//     --desktop=N            _NET_WM_DESKTOP asked for before mapping
//     --iconic               start minimized (WM_HINTS initial state)
//     --twin=TITLE           a second window of this process, alike but for its title
// Prints "window 0x<id>" once the window is mapped, and "twin 0x<id>" for the twin.
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Spec {
    std::optional<std::string> netName;
    std::optional<std::string> wmName;
    std::string wmClass = std::string("testwindow\0TestWindow\0", 22);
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
    std::optional<std::string> twin;
};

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

using Handler = std::function<void(Spec&, const std::string&)>;

const std::vector<std::pair<std::string, Handler>> kOptions = {
    {"title", [](Spec& s, const std::string& v) { s.netName = v; s.wmName = v; }},
    {"title-hex", [](Spec& s, const std::string& v) { s.netName = fromHex(v); s.wmName.reset(); }},
    {"wm-name-hex", [](Spec& s, const std::string& v) { s.wmName = fromHex(v); s.netName.reset(); }},
    {"class", [](Spec& s, const std::string& v) {
         const auto comma = v.find(',');
         s.wmClass = v.substr(0, comma) + '\0' + (comma == std::string::npos ? v : v.substr(comma + 1)) + '\0';
     }},
    {"geometry", [](Spec& s, const std::string& v) {
         int n = std::sscanf(v.c_str(), "%dx%d+%d+%d", &s.width, &s.height, &s.x, &s.y);
         s.position = n == 4;
     }},
    {"color", [](Spec& s, const std::string& v) { s.color = static_cast<std::uint32_t>(std::stoul(v, nullptr, 16)); }},
    {"pid", [](Spec& s, const std::string& v) {
         if (v == "none")
             s.pid.reset();
         else
             s.pid = static_cast<std::uint32_t>(std::stoul(v));
     }},
    {"type", [](Spec& s, const std::string& v) { s.type = v; }},
    {"skip-taskbar", [](Spec& s, const std::string&) { s.skipTaskbar = true; }},
    {"opacity", [](Spec& s, const std::string& v) { s.opacity = std::stod(v); }},
    {"icon", [](Spec& s, const std::string& v) {
         unsigned w = 0, h = 0, rgb = 0;
         std::sscanf(v.c_str(), "%ux%u:%x", &w, &h, &rgb);
         s.icon = {w, h};
         s.icon.insert(s.icon.end(), std::size_t(w) * h, 0xff000000u | rgb);
     }},
    {"icon-raw", [](Spec& s, const std::string& v) { s.icon = numbers(v); }},
    {"input", [](Spec& s, const std::string& v) { s.input = v != "0"; }},
    {"desktop", [](Spec& s, const std::string& v) { s.desktop = static_cast<std::uint32_t>(std::stoul(v)); }},
    {"iconic", [](Spec& s, const std::string&) { s.iconic = true; }},
    {"twin", [](Spec& s, const std::string& v) { s.twin = v; }},
};

bool parse(int argc, char** argv, Spec& spec)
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
                handler(spec, value);
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "testwindow: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

void setProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format,
                 const void* data, std::size_t count)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, static_cast<std::uint8_t>(format),
                        static_cast<std::uint32_t>(count), data);
}

// Each entry writes one property when the spec asks for it.
using Writer = std::function<void(xcb_connection_t*, xcb_window_t, const Spec&)>;

const std::vector<Writer> kWriters = {
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (s.netName)
            setProperty(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8, s.netName->data(), s.netName->size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (s.wmName)
            setProperty(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, s.wmName->data(), s.wmName->size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        setProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, s.wmClass.data(), s.wmClass.size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (s.pid)
            setProperty(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &*s.pid, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (s.type.empty())
            return;
        std::string name = "_NET_WM_WINDOW_TYPE_";
        for (char ch : s.type)
            name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        const xcb_atom_t t = atom(c, name);
        setProperty(c, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &t, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (!s.skipTaskbar)
            return;
        const xcb_atom_t state = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        setProperty(c, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, &state, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (!s.opacity)
            return;
        const auto v = static_cast<std::uint32_t>(*s.opacity * 4294967295.0);
        setProperty(c, w, atom(c, "_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, &v, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (!s.icon.empty())
            setProperty(c, w, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, s.icon.data(), s.icon.size());
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        if (s.desktop)
            setProperty(c, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, &*s.desktop, 1);
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        xcb_icccm_wm_hints_t hints{};
        if (s.input)
            xcb_icccm_wm_hints_set_input(&hints, *s.input);
        if (s.iconic)
            xcb_icccm_wm_hints_set_iconic(&hints);
        else
            xcb_icccm_wm_hints_set_normal(&hints);
        xcb_icccm_set_wm_hints(c, w, &hints);
    },
    [](xcb_connection_t* c, xcb_window_t w, const Spec& s) {
        xcb_size_hints_t hints{};
        if (s.position)
            xcb_icccm_size_hints_set_position(&hints, 1, s.x, s.y);
        xcb_icccm_size_hints_set_size(&hints, 1, s.width, s.height);
        xcb_icccm_set_wm_normal_hints(c, w, &hints);
    },
};

xcb_window_t makeWindow(xcb_connection_t* c, const xcb_screen_t* screen, const Spec& spec)
{
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {spec.color, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<std::int16_t>(spec.x),
                      static_cast<std::int16_t>(spec.y), static_cast<std::uint16_t>(spec.width),
                      static_cast<std::uint16_t>(spec.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    for (const auto& write : kWriters)
        write(c, w, spec);
    xcb_map_window(c, w);
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    Spec spec;
    if (!parse(argc, argv, spec))
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "testwindow: cannot connect\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = makeWindow(c, screen, spec);
    xcb_window_t twin = XCB_WINDOW_NONE;
    if (spec.twin) {
        Spec other = spec;
        other.netName = other.wmName = *spec.twin;
        other.x += 30;
        other.y += 30;
        twin = makeWindow(c, screen, other);
    }
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &spec.color);
    xcb_flush(c);

    bool announced = false;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_EXPOSE) {
            const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            const xcb_rectangle_t r{static_cast<std::int16_t>(e->x), static_cast<std::int16_t>(e->y), e->width, e->height};
            xcb_poly_fill_rectangle(c, e->window, gc, 1, &r);
            xcb_flush(c);
        }
        if ((type == XCB_MAP_NOTIFY || type == XCB_EXPOSE || spec.iconic) && !announced) {
            if (twin != XCB_WINDOW_NONE)
                std::printf("twin 0x%x\n", twin);
            std::printf("window 0x%x\n", w);
            std::fflush(stdout);
            announced = true;
        }
        std::free(event);
    }
    return 0;
}
