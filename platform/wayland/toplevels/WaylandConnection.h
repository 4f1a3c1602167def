// Quorvex's own connection to the compositor for the window list: the
// extensions it binds, read on Qt's event loop and never waited on without
// a bound. A compositor that goes away leaves a connection that answers
// nothing.
#pragma once

#include "platform/wayland/toplevels/Outputs.h"
#include "platform/wayland/toplevels/Toplevels.h"

#include <QSocketNotifier>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;

namespace platform::wayland {

class ToplevelFeed;

class WaylandConnection {
public:
    // How long start-up waits for the compositor's first answers.
    static constexpr std::chrono::milliseconds kStartWait{2000};

    // WAYLAND_DISPLAY's compositor when `socket` is empty.
    explicit WaylandConnection(const std::string& socket = {});
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connected, and the compositor has not failed or gone.
    bool ok() const { return display_ != nullptr && !failed_; }
    // Whether the compositor offers its window list to us.
    bool offersWindowList() const { return toplevelManager_ != nullptr; }
    // Why the connection answers nothing; empty while it is ok.
    const std::string& failure() const { return failure_; }

    Toplevels& toplevels() { return toplevels_; }
    Outputs& outputs() { return outputs_; }
    wl_seat* seat() const { return seat_; }
    wl_shm* shm() const { return shm_; }
    zwlr_screencopy_manager_v1* screencopy() const { return screencopy_; }

    // Asks the compositor to unminimize (if need be) and activate the toplevel
    // for our seat, and sends it; false when the toplevel is gone.
    bool activate(std::uint32_t id);

    // Reads and handles whatever the compositor has sent, without waiting.
    void pump();
    // Sends what is queued.
    void flush();
    // Reads and handles events until `done` holds or `bound` has passed; false then.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
    // Everything sent so far has been answered, within `bound`.
    bool sync(std::chrono::milliseconds bound);

private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void bindOutputExtras();
    // One read with at most `timeoutMs` of waiting (0: none).
    void readOnce(int timeoutMs);
    void fail(const std::string& why);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevelManager_ = nullptr;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    bool failed_ = false;
    std::string failure_;
    Toplevels toplevels_;
    Outputs outputs_;
    std::unique_ptr<ToplevelFeed> feed_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::wayland
