// One pass over the window manager's managed clients: everything the window
// services report about each, read in pipelined batches.
#pragma once

#include "platform/x11/screens/MonitorLayout.h"
#include "platform/x11/clients/WindowType.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::x11 {

class X11Connection;

struct ClientRecord {
    xcb_window_t window = XCB_WINDOW_NONE;
    // The client's ancestor among the root's children: the window manager's frame.
    xcb_window_t frame = XCB_WINDOW_NONE;
    std::optional<std::int32_t> pid;
    // The pid is the server's word for the client's connection (not a
    // property the client set): while the window lives, so does the process.
    bool pidFromServer = false;
    std::string className;
    // WM_CLASS's instance part and _GTK_APPLICATION_ID: with the class,
    // what finds the application's menu entry.
    std::string instanceName;
    std::string appId;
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

// A window drawn on the screen above or below the clients: any mapped child
// of the root, the window manager's frames and the windows it does not
// manage (menus, tooltips, notifications) alike.
struct DrawnWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    RootRect rect;
};

struct ClientSnapshot {
    std::vector<ClientRecord> frontFirst;
    // The same clients as the window manager stacks them, top first.
    std::vector<xcb_window_t> stackedTopFirst;
    // Every viewable child of the root as the server stacks them, bottom
    // first; read only when asked for (readDrawnWindows).
    std::vector<DrawnWindow> drawnBottomFirst;
    bool drawnRead = false;
    std::optional<std::uint32_t> currentDesktop;
    MonitorLayout monitors;
    std::uint64_t epoch = 0;
    // Counts the scans: equal numbers, the same snapshot.
    std::uint64_t serial = 0;
};

class ClientScanner {
public:
    explicit ClientScanner(X11Connection& conn);

    // The managed clients as the server has them now, front-most first: the
    // lists are read afresh, and each client whose properties or frame
    // changed since it was last read (new ones too).
    const ClientSnapshot& scan();
    // The last scan when no event came in since; otherwise a fresh one.
    const ClientSnapshot& latest();
    // The last scan as it is, without looking at the server.
    const ClientSnapshot& lastScan() const { return latest_; }

    // Whether scans also read every window on the screen, for telling
    // which clients nothing covers.
    void readDrawnWindows(bool read) { readDrawn_ = read; }

    // The frame of one client, from what the scans learned or by asking.
    xcb_window_t frameOf(xcb_window_t client);

private:
    // `window` destroyed, or reparented (into a frame or out of one).
    void onGone(xcb_window_t window, bool destroyed);
    // The client `window` is, or whose frame it is, must be read again.
    void markStale(xcb_window_t window);
    void setFrame(xcb_window_t client, xcb_window_t frame);
    void forgetFrame(xcb_window_t client);
    void resolveFrames(std::vector<ClientRecord*>& records);
    void readFrameGeometry(std::vector<ClientRecord*>& records);

    // The questions asked of one client, answered together after one round trip.
    struct PendingRead;
    // The root's lists, desktop and monitors; returns the listed clients front-most first.
    std::vector<xcb_window_t> readRootLists();
    // Asks the size and state of each of the root's children; the answers
    // are taken by takeDrawnWindows, after the clients' own.
    struct DrawnQuestions {
        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
        bool asked = false;
    };
    DrawnQuestions askDrawnWindows();
    void takeDrawnWindows(DrawnQuestions& questions);
    // Clients no longer listed are forgotten: should one come back, it is new.
    void forgetUnlisted(const std::vector<xcb_window_t>& listed);
    // Whether what the last read of `window` found still holds.
    bool upToDate(xcb_window_t window) const;
    PendingRead askClient(xcb_window_t window, std::unordered_set<std::uint32_t>& askedConnections);
    // Fills `r` from the answers; false when its frame is still to be found.
    bool answerClient(ClientRecord& r, PendingRead& p, std::unordered_map<std::uint32_t, std::int32_t>& pidByConnection);
    void readPid(ClientRecord& r, PendingRead& p, std::unordered_map<std::uint32_t, std::int32_t>& pidByConnection);
    bool readKnownFrame(ClientRecord& r, PendingRead& p);

    X11Connection& conn_;
    std::unordered_map<xcb_window_t, xcb_window_t> frames_;
    std::unordered_map<xcb_window_t, xcb_window_t> clientOfFrame_;
    // What the reads found of each listed client. Every change to a client
    // or its frame comes with an event, which marks it stale; a scan reads
    // only the stale and the new ones again.
    std::unordered_map<xcb_window_t, ClientRecord> known_;
    std::unordered_set<xcb_window_t> stale_;
    ClientSnapshot latest_;
    std::uint64_t scans_ = 0;
    bool scanned_ = false;
    bool readDrawn_ = false;
    // The root's children, bottom first, from the tree read with the lists.
    std::vector<xcb_window_t> rootChildren_;
};

} // namespace platform::x11
