// The event loop of the window services' connection.
#include "platform/x11/connection/EventPump.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdlib>

namespace platform::x11 {

EventPump::EventPump(xcb_connection_t* connection) : conn_(connection)
{
    if (!conn_ || !QCoreApplication::instance())
        return;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { pump(); });
}

EventPump::~EventPump() = default;

void EventPump::addFilter(Filter filter)
{
    filters_.push_back(std::move(filter));
}

void EventPump::addListener(Listener listener)
{
    listeners_.push_back(std::move(listener));
}

void EventPump::pump()
{
    if (!conn_ || pumping_ || xcb_connection_has_error(conn_))
        return;
    lastRead_ = std::chrono::steady_clock::now();
    drain(xcb_poll_for_event);
}

void EventPump::catchUp()
{
    if (!conn_ || pumping_ || xcb_connection_has_error(conn_))
        return;
    if (std::chrono::steady_clock::now() - lastRead_ >= std::chrono::microseconds(250)) {
        pump();
        return;
    }
    drain(xcb_poll_for_queued_event);
}

void EventPump::drain(xcb_generic_event_t* (*next)(xcb_connection_t*))
{
    pumping_ = true;
    while (xcb_generic_event_t* event = next(conn_)) {
        dispatch(*event);
        std::free(event);
    }
    pumping_ = false;
}

void EventPump::dispatch(const xcb_generic_event_t& event)
{
    for (const auto& filter : filters_) {
        if (filter(event))
            return;
    }
    // Errors of requests whose outcome nobody awaits (a window gone before we
    // asked about it) are expected and change nothing we know.
    if ((event.response_type & 0x7f) != 0)
        ++epoch_;
    for (const auto& listener : listeners_)
        listener(event);
}

} // namespace platform::x11
