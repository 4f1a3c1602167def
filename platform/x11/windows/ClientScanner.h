// One pass over the window manager's managed clients: everything the window
// services report about each, read in pipelined batches.
#pragma once

#include "MonitorLayout.h"
#include "WindowType.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace x11 {

class X11Connection;

struct ClientRecord {
    xcb_window_t window = XCB_WINDOW_NONE;
    // The client's ancestor among the root's children: the window manager's frame.
    xcb_window_t frame = XCB_WINDOW_NONE;
    std::optional<std::int32_t> pid;
    std::string className;
    std::string title;
    WindowType type = WindowType::untyped;
    bool hidden = false;
    bool skipTaskbar = false;
    std::optional<std::uint32_t> desktop;
    std::optional<double> opacity;
    std::optional<RootRect> frameRect;
    bool viewable = false;

    // On the given desktop, or on all of them.
    bool onDesktop(std::optional<std::uint32_t> current) const;
};

struct ClientSnapshot {
    std::vector<ClientRecord> frontFirst;
    std::optional<std::uint32_t> currentDesktop;
    MonitorLayout monitors;
    std::uint64_t epoch = 0;
};

class ClientScanner {
public:
    explicit ClientScanner(X11Connection& conn);

    // A fresh read of every managed client, front-most first.
    const ClientSnapshot& scan();
    // The last scan when no event came in since; otherwise a fresh one.
    const ClientSnapshot& latest();

    // The frame of one client, from what the scans learned or by asking.
    xcb_window_t frameOf(xcb_window_t client);

private:
    void onEvent(const xcb_generic_event_t& event);
    void resolveFrames(std::vector<ClientRecord*>& records);
    void readFrameGeometry(std::vector<ClientRecord*>& records);

    X11Connection& conn_;
    std::unordered_map<xcb_window_t, xcb_window_t> frames_;
    ClientSnapshot latest_;
    bool scanned_ = false;
};

} // namespace x11
