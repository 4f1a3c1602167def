// A stand-in for sway on the far end of a socket pair: it reads i3 IPC
// requests on a thread of its own, answers them as the test says, and sends
// events and raw bytes when told.
#pragma once

#include "platform/wayland/sway/IpcFrame.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fake {

using platform::wayland::sway::IpcMessage;

class FakeSway {
public:
    // The answer's payload for a request, or none to stay silent.
    using Answer = std::function<std::optional<QByteArray>(const IpcMessage& request)>;

    explicit FakeSway(Answer answer);
    ~FakeSway();

    // Quorvex's end of the pair; taken once.
    int takeClientEnd();

    void sendEvent(std::uint32_t type, const QByteArray& payload);
    void sendRaw(const QByteArray& bytes);
    // sway goes away: its end closes.
    void vanish();

    std::vector<IpcMessage> requests() const;
    // Waits (bounded) until at least `count` requests have arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

private:
    void serve();
    void write(const QByteArray& bytes);

    Answer answer_;
    int ours_ = -1;
    int theirs_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<IpcMessage> requests_;
    std::mutex writeMutex_;
    std::atomic<bool> gone_{false};
};

// Runs Qt's loop until `done` holds or `bound` passes; whether it held.
bool processUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20));

} // namespace fake
