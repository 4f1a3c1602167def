// Hands each event of one X connection to the services that asked for its
// kind (by type, and for property changes by property), reading the socket
// at most a few times a second while nothing is urgent.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QObject;
class QSocketNotifier;
class QTimer;

namespace platform::x11 {

class EventPump {
public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    // Null: a pump that never has anything to hand out. With a Qt
    // application, the socket's readiness runs pump() from the event loop.
    explicit EventPump(xcb_connection_t* connection);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Handles every event already received, each by the handlers of its
    // kind in order of registration. Called from the event loop and at each
    // service entry.
    void pump();
    // pump() for callers that ask many times in a row, such as once per
    // window of a refresh: what libxcb holds is handled every time, the
    // socket read (a system call) at most once per quarter millisecond.
    void catchUp();

    // Events of one type (the response type without the sent-by-a-client
    // bit; for an extension, its first event plus the event's number).
    // Property changes are not among them: see onProperty.
    void on(std::uint8_t type, Handler handler);
    // Changes of one property, on any window.
    void onProperty(xcb_atom_t atom, Handler handler);
    // Changes of one property that we make ourselves: they tell nothing new
    // about other programs and leave epoch() as it is.
    void onOwnProperty(xcb_atom_t atom, Handler handler);
    // Failed requests.
    void onError(Handler handler);

    // Counts the events of other programs' doing that someone handles:
    // cached knowledge taken at an older count may be out of date.
    std::uint64_t epoch() const { return epoch_; }
    // The number of the last request the server had run when it sent the
    // latest event: everything before it has been answered.
    std::uint32_t lastSequence() const { return lastSequence_; }

    // While held (counted), events are read as soon as they come, for a
    // service that waits on one (a workspace switch); otherwise the loop
    // reads them in bursts, so a window changing 60 times a second does not
    // wake us 60 times.
    void holdPrompt();
    void releasePrompt();
    // Events read as they come for a while: the user is at work (the active
    // window changed), and the order of what happens next matters.
    void promptFor(std::chrono::milliseconds span);
    // True while handing out events read at the end of a quiet spell: they
    // may have waited that long already.
    bool readingLate() const { return readingLate_; }

private:
    void drain(xcb_generic_event_t* (*next)(xcb_connection_t*));
    void dispatch(const xcb_generic_event_t& event);
    void onReadable();
    void onQuietEnd();

    xcb_connection_t* conn_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> quiet_;
    std::array<std::vector<Handler>, 128> byType_;
    std::unordered_map<xcb_atom_t, std::vector<Handler>> byProperty_;
    std::unordered_map<xcb_atom_t, std::vector<Handler>> byOwnProperty_;
    std::vector<Handler> onError_;
    std::uint64_t epoch_ = 0;
    std::uint64_t handled_ = 0;
    std::uint32_t lastSequence_ = 0;
    int prompt_ = 0;
    std::chrono::steady_clock::time_point promptUntil_{};
    bool prompt() const { return prompt_ > 0 || std::chrono::steady_clock::now() < promptUntil_; }
    bool pumping_ = false;
    bool readingLate_ = false;
    std::chrono::steady_clock::time_point lastRead_{};
};

} // namespace platform::x11
