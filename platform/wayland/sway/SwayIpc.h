// One connection to sway's IPC socket, read on Qt's loop: requests answered
// through callbacks, a bounded wait for the few asked at start, and events.
#pragma once

#include "platform/WeakRef.h"
#include "platform/wayland/sway/IpcFrame.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace platform::wayland::sway {

class SwayIpc {
public:
    // Null when the reply could not be had: sway gone, or the bound passed.
    using ReplyHandler = std::function<void(std::optional<IpcMessage>)>;

    // $SWAYSOCK, or empty outside a sway session.
    static std::string socketPath();
    // Null (with the reason in `error`) when nothing answers at `path`.
    static std::unique_ptr<SwayIpc> connectTo(const std::string& path, std::string& error);

    // Takes a connected stream socket (a fake sway's socket pair in tests).
    explicit SwayIpc(int fd);
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // False once sway closed the connection or spoke something else.
    bool connected() const { return fd_ >= 0; }

    // Sends and waits at most `bound` for the answer. For start and stop
    // only, never while a key waits. Events and other answers that arrive
    // meanwhile are handed out afterwards from the loop, in their order.
    std::optional<IpcMessage> call(std::uint32_t type, const QByteArray& payload, std::chrono::milliseconds bound);
    // Sends without waiting; `reply` runs from the loop once the answer is in
    // (or with nothing when the connection is lost).
    void send(std::uint32_t type, const QByteArray& payload, ReplyHandler reply);

    // Each event as it arrives (subscribe first).
    std::function<void(const IpcMessage&)> onEvent;
    // Once, when the connection ends; not called from inside call().
    std::function<void()> onLost;

private:
    struct Pending {
        ReplyHandler handler;
        // The bounded call that was waiting for this answer gave up.
        bool abandoned = false;
        bool synchronous = false;
    };
    struct Delivery {
        std::optional<IpcMessage> message;
        ReplyHandler handler;
        bool event = false;
    };

    // Reads what the socket holds; false once the connection is over.
    bool readAvailable();
    bool writeOut(std::chrono::steady_clock::time_point deadline, bool wait);
    // Sorts one message: the answer to a waiting call is returned through
    // `waited`, everything else is queued for delivery.
    void route(IpcMessage message, std::optional<IpcMessage>* waited);
    void onReadable();
    void onWritable();
    void deliverQueued();
    void scheduleDelivery();
    void lose();

    int fd_ = -1;
    FrameReader reader_;
    QByteArray outbox_;
    std::deque<Pending> pending_;
    std::deque<Delivery> deliveries_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    bool lostReported_ = false;
    bool deliveryScheduled_ = false;
    platform::Liveness liveness_;
};

} // namespace platform::wayland::sway
