// The event loop of the window services' connection: one table from an
// event's kind to the services that care about it.
#include "platform/x11/connection/EventPump.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace platform::x11 {

namespace {
// Idle, events are read at most this often: every cache they keep is only
// looked at by the next gesture, which reads whatever is left first.
constexpr int kQuietMilliseconds = 150;
} // namespace

EventPump::EventPump(xcb_connection_t* connection) : conn_(connection)
{
    if (!conn_ || !QCoreApplication::instance())
        return;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    quiet_ = std::make_unique<QTimer>();
    quiet_->setSingleShot(true);
    quiet_->setInterval(kQuietMilliseconds);
    QObject::connect(quiet_.get(), &QTimer::timeout, [this] { onQuietEnd(); });
}

EventPump::~EventPump() = default;

void EventPump::on(std::uint8_t type, Handler handler)
{
    byType_[type & 0x7f].push_back(std::move(handler));
}

void EventPump::onProperty(xcb_atom_t atom, Handler handler)
{
    byProperty_[atom].push_back(std::move(handler));
}

void EventPump::onOwnProperty(xcb_atom_t atom, Handler handler)
{
    byOwnProperty_[atom].push_back(std::move(handler));
}

void EventPump::onError(Handler handler)
{
    onError_.push_back(std::move(handler));
}

void EventPump::holdPrompt()
{
    if (++prompt_ == 1 && quiet_ && quiet_->isActive()) {
        quiet_->stop();
        onQuietEnd();
    }
}

void EventPump::promptFor(std::chrono::milliseconds span)
{
    promptUntil_ = std::max(promptUntil_, std::chrono::steady_clock::now() + span);
    if (quiet_ && quiet_->isActive()) {
        quiet_->stop();
        notifier_->setEnabled(true);
    }
}

void EventPump::releasePrompt()
{
    if (prompt_ > 0)
        --prompt_;
}

void EventPump::onReadable()
{
    pump();
    if (prompt() || !quiet_)
        return;
    // Whatever comes next waits for the end of a quiet spell, read in one go.
    notifier_->setEnabled(false);
    quiet_->start();
}

void EventPump::onQuietEnd()
{
    const std::uint64_t before = handled_;
    readingLate_ = true;
    pump();
    readingLate_ = false;
    // A steady stream is read once per spell, without waking for each event;
    // after a spell with nothing, the socket wakes us again.
    if (handled_ != before && !prompt())
        quiet_->start();
    else
        notifier_->setEnabled(true);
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
        ++handled_;
        dispatch(*event);
        std::free(event);
    }
    pumping_ = false;
}

void EventPump::dispatch(const xcb_generic_event_t& event)
{
    lastSequence_ = event.full_sequence;
    const std::uint8_t type = event.response_type & 0x7f;
    // Errors of requests whose outcome nobody awaits (a window gone before we
    // asked about it) are expected and change nothing we know.
    if (type == 0) {
        for (const auto& handler : onError_)
            handler(event);
        return;
    }
    const std::vector<Handler>* handlers = &byType_[type];
    if (type == XCB_PROPERTY_NOTIFY) {
        const xcb_atom_t atom = reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
        if (auto own = byOwnProperty_.find(atom); own != byOwnProperty_.end()) {
            for (const auto& handler : own->second)
                handler(event);
            return;
        }
        auto it = byProperty_.find(atom);
        if (it == byProperty_.end())
            return;
        handlers = &it->second;
    }
    if (handlers->empty())
        return;
    ++epoch_;
    for (const auto& handler : *handlers)
        handler(event);
}

} // namespace platform::x11
