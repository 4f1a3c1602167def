// A Wayland client for the overlay bench: N plain windows of its own, and one
// line with the monotonic time in nanoseconds for each sway binding event
// ("binding T"), each time its keyboard focus goes ("leave T") and comes
// back ("enter T"). The strip's surface takes the keyboard as it is mapped
// with its first frame, so leave - binding is binding event to first frame.
//
//   focus_probe --windows=N    (needs WAYLAND_DISPLAY and SWAYSOCK)
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The monotonic clock is shared by all processes of a machine, so these stamps can be compared
// with ones another process takes from it.
long long now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Flushed line by line because output to a pipe is otherwise held back until a buffer fills, and a
// reader would get the events late.
void say(const char* what, long long when)
{
    std::printf("%s %lld\n", what, when);
    std::fflush(stdout);
}

// Filled in by the registry and seat listeners. A pointer stays null until the compositor
// announces its object, and keyboard until the seat reports that it has one.
struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
};

// One toplevel window. Its address is handed to the listeners as their data, so it must not move
// while they are attached. A width of 0 means that no size has been settled yet.
struct Window {
    Globals* globals = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    int width = 0;
    int height = 0;
    std::uint32_t colour = 0;
};

// A buffer of one colour, its memory released once the compositor has it.
wl_buffer* solidBuffer(wl_shm* shm, int width, int height, std::uint32_t colour)
{
    // Four bytes for each XRGB8888 pixel, rows without padding: 320 by 240 gives a stride of 1280
    // and a size of 307200 bytes.
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * height;
    // An unnamed file in memory, whose descriptor can be passed to the compositor so that both
    // sides map the same pages.
    const int fd = memfd_create("focus-probe", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        return nullptr;
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* pixels = static_cast<std::uint32_t*>(data);
    for (std::size_t i = 0; i < size / 4; ++i)
        pixels[i] = colour;
    // Only this process's view goes; the pixels stay in the file.
    munmap(data, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive on the compositor's side, and libwayland sends its
    // own duplicate of the descriptor, so both can be let go here.
    wl_shm_pool_destroy(pool);
    close(fd);
    // Static because libwayland keeps the pointer to the listener, not a copy. Each buffer is
    // attached once, so it can be destroyed on its first release.
    static const wl_buffer_listener release = {[](void*, wl_buffer* b) { wl_buffer_destroy(b); }};
    wl_buffer_add_listener(buffer, &release, nullptr);
    return buffer;
}

// A compositor may treat a client that leaves its pings unanswered as hung.
const xdg_wm_base_listener wmBaseListener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};

// The entries follow the protocol's event order. The last two belong to later versions of
// xdg_wm_base than the 1 bound here, so they have nothing to do.
const xdg_toplevel_listener toplevelListener = {
    [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
        auto* w = static_cast<Window*>(data);
        // Zero means that the client may choose, and each side falls back on its own: 0 by 500
        // becomes 320 by 500. Drawing waits for the surface's configure event, which ends the
        // sequence.
        w->width = width > 0 ? width : 320;
        w->height = height > 0 ? height : 240;
    },
    [](void*, xdg_toplevel*) {},
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

// Draws the window at the size noted by the toplevel listener. Each configure gets a new buffer,
// since the compositor may still be reading the last one.
const xdg_surface_listener xdgSurfaceListener = {[](void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    // The acknowledgement has to come before the commit that answers this configure.
    xdg_surface_ack_configure(surface, serial);
    if (w->width <= 0)
        w->width = 320, w->height = 240;
    if (wl_buffer* buffer = solidBuffer(w->globals->shm, w->width, w->height, w->colour)) {
        wl_surface_attach(w->surface, buffer, 0, 0);
        wl_surface_damage(w->surface, 0, 0, w->width, w->height);
    }
    // Committed even when no buffer could be made, so the acknowledgement still takes effect and
    // the old content stays.
    wl_surface_commit(w->surface);
}};

// Reports focus for the whole client: the surface is ignored, so moving between two of its own
// windows also gives a leave and an enter. The keymap is not used, but its descriptor belongs to
// the receiver and must be closed.
const wl_keyboard_listener keyboardListener = {
    [](void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) { close(fd); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { say("enter", now()); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) { say("leave", now()); },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

const wl_seat_listener seatListener = {
    [](void* data, wl_seat* seat, std::uint32_t caps) {
        auto* g = static_cast<Globals*>(data);
        // Capabilities can be announced more than once; a second keyboard object would print each
        // focus change twice.
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !g->keyboard) {
            g->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(g->keyboard, &keyboardListener, nullptr);
        }
    },
    [](void*, wl_seat*, const char*) {},
};

// Binds the globals the probe needs, told apart by interface name; the number called name is only
// the handle to bind with. Others are ignored.
const wl_registry_listener registryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* g = static_cast<Globals*>(data);
        const std::string iface = interface;
        if (iface == wl_compositor_interface.name)
            g->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
        else if (iface == wl_shm_interface.name)
            g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (iface == xdg_wm_base_interface.name) {
            g->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(g->wmBase, &wmBaseListener, nullptr);
        } else if (iface == wl_seat_interface.name && !g->seat) {
            // Binding a version above the announced one is a protocol error, hence the minimum: an
            // offer of 9 is bound as 5, an offer of 3 as 3. The first seat announced is the one
            // used.
            g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
            wl_seat_add_listener(g->seat, &seatListener, g);
        }
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

// sway's IPC: "i3-ipc", the payload's length and the message type, then the payload.
bool sendIpc(int fd, std::uint32_t type, const std::string& payload)
{
    std::string message = "i3-ipc";
    const auto length = static_cast<std::uint32_t>(payload.size());
    // Both numbers go out in the machine's own byte order. The subscription's payload of 11 bytes
    // makes a message of 6 + 4 + 4 + 11 = 25 bytes.
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message += payload;
    // A write of only part of the message counts as a failure too.
    return write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
}

// Returns a socket already subscribed to binding events, or -1 if the variable is unset, the
// connection fails or the request cannot be sent.
int connectIpc()
{
    const char* path = std::getenv("SWAYSOCK");
    if (!path)
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and its last byte is left alone, so the path stays terminated.
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return -1;
    constexpr std::uint32_t subscribe = 2;
    // The reply is not awaited here; it arrives in the same stream, where readIpc drops it because
    // its type is not the binding event's.
    return sendIpc(fd, subscribe, "[\"binding\"]") ? fd : -1;
}

// Whole messages out of `buffer`; a binding event is said at once.
void readIpc(std::string& buffer)
{
    // Six bytes of magic, four of length and four of type, which gives the offsets 6 and 10 below.
    constexpr std::size_t header = 14;
    // The high bit sets events apart from replies to requests.
    constexpr std::uint32_t bindingEvent = 0x80000005u;
    // One read can bring several messages or end inside one. Whole ones are taken from the front;
    // an unfinished one stays in the buffer until the next read completes it.
    while (buffer.size() >= header) {
        std::uint32_t length = 0, type = 0;
        std::memcpy(&length, buffer.data() + 6, 4);
        std::memcpy(&type, buffer.data() + 10, 4);
        if (buffer.size() < header + length)
            return;
        if (type == bindingEvent)
            say("binding", now());
        buffer.erase(0, header + length);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int count = 1;
    for (int i = 1; i < argc; ++i) {
        // The 10 is the length of "--windows=". Text that is no number reads as 0 and so becomes
        // one window; other arguments are ignored.
        if (std::strncmp(argv[i], "--windows=", 10) == 0)
            count = std::max(1, std::atoi(argv[i] + 10));
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "focus_probe: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    // The first round trip brings the globals and binds them; the second brings the events those
    // binds cause, such as the seat's capabilities, from which the keyboard is made.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (!globals.compositor || !globals.shm || !globals.wmBase) {
        std::fprintf(stderr, "focus_probe: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    // Subscribed before the first window exists, so bindings pressed once the windows are up are
    // already reported.
    const int ipc = connectIpc();
    if (ipc < 0) {
        std::fprintf(stderr, "focus_probe: cannot subscribe to sway's binding events\n");
        return 1;
    }

    // Given its full size at once and not resized afterwards, because the listeners keep pointers
    // to the elements.
    std::vector<Window> windows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Window& w = windows[static_cast<std::size_t>(i)];
        w.globals = &globals;
        // Each remainder keeps its channel within one byte, so none spills into the next. Window 1
        // gets 0xff61391f.
        w.colour = 0xff000000u | static_cast<std::uint32_t>((i * 97 % 256) << 16 | (i * 57 % 256) << 8 | (i * 31 % 256));
        w.surface = wl_compositor_create_surface(globals.compositor);
        w.xdgSurface = xdg_wm_base_get_xdg_surface(globals.wmBase, w.surface);
        xdg_surface_add_listener(w.xdgSurface, &xdgSurfaceListener, &w);
        w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
        xdg_toplevel_add_listener(w.toplevel, &toplevelListener, &w);
        const std::string title = "probe " + std::to_string(i + 1);
        xdg_toplevel_set_title(w.toplevel, title.c_str());
        xdg_toplevel_set_app_id(w.toplevel, "quorvex-focus-probe");
        // A commit without a buffer asks for the first configure. xdg-shell does not allow a
        // buffer before that event, so the drawing is left to the surface listener.
        wl_surface_commit(w.surface);
    }
    wl_display_flush(display);

    std::string ipcBuffer;
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {ipc, POLLIN, 0}};
    for (;;) {
        // Preparing to read fails while events are still queued, so those are dispatched first.
        // Once it succeeds, it must be matched by either a read or a cancel, which each way out of
        // the loop below respects.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        // Requests made by the listeners would otherwise sit in the client's buffer while poll
        // waits without a time limit.
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            break;
        }
        // The IPC first: its stamp is the earlier of the two when both are ready.
        if (fds[1].revents & POLLIN) {
            char chunk[4096];
            const ssize_t got = read(ipc, chunk, sizeof(chunk));
            // Zero means that sway closed the connection; no more bindings can come, so the probe
            // ends.
            if (got <= 0) {
                wl_display_cancel_read(display);
                break;
            }
            ipcBuffer.append(chunk, static_cast<std::size_t>(got));
            readIpc(ipcBuffer);
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(display) < 0)
                break;
        } else {
            wl_display_cancel_read(display);
        }
        // The listeners run here, after the IPC has been read, so this is where enter and leave
        // get their stamps.
        if (wl_display_dispatch_pending(display) < 0)
            break;
    }
    return 0;
}
