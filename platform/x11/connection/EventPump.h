// Hands the events of one X connection to the services that listen, from
// the socket or from what libxcb already holds.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform::x11 {

class EventPump {
public:
    using Listener = std::function<void(const xcb_generic_event_t&)>;
    // True when the event was the filter's own business and nobody else's.
    using Filter = std::function<bool(const xcb_generic_event_t&)>;

    // Null: a pump that never has anything to hand out. With a Qt
    // application, the socket's readiness runs pump() from the event loop.
    explicit EventPump(xcb_connection_t* connection);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Handles every event already received; listeners run in order of
    // registration. Called by the socket notifier and at each service entry.
    void pump();
    // pump() for callers that ask many times in a row, such as once per
    // window of a refresh: what libxcb holds is handled every time, the
    // socket read (a system call) at most once per quarter millisecond.
    void catchUp();

    void addFilter(Filter filter);
    void addListener(Listener listener);
    // Counts events of other programs' doing: cached knowledge taken at an
    // older count may be out of date.
    std::uint64_t epoch() const { return epoch_; }

private:
    void drain(xcb_generic_event_t* (*next)(xcb_connection_t*));
    void dispatch(const xcb_generic_event_t& event);

    xcb_connection_t* conn_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Filter> filters_;
    std::vector<Listener> listeners_;
    std::uint64_t epoch_ = 0;
    bool pumping_ = false;
    std::chrono::steady_clock::time_point lastRead_{};
};

} // namespace platform::x11
