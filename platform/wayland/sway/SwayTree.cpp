// Keeping a copy of sway's window places, refreshed on its events.
#include "platform/wayland/sway/SwayTree.h"

#include "platform/KeyboardHold.h"
#include "platform/wayland/sway/SwayIpc.h"
#include "platform/wayland/sway/TreePlaces.h"

#include <QTimer>

#include <chrono>
#include <iterator>

namespace platform::wayland::sway {

namespace {
// Keeps last_ as the latest parsed window tree, so places() can normally answer without asking
// sway. Window and workspace events start a new read through refresh(), and the settle_ timer
// repeats it after the layout has had time to change. One refresh() is in flight at a time, and
// keep() decides by serial number whether an answer is newer than the one held.
constexpr std::chrono::milliseconds firstReadBound{500};
// After the last change: once the usual layout is done, once more for a
// slow client's answer to its new size.
constexpr std::chrono::milliseconds settleDelays[] = {std::chrono::milliseconds(250), std::chrono::milliseconds(750)};
}

std::unique_ptr<SwayTree> SwayTree::connect(const std::string& socketPath)
{
    std::string error;
    auto ipc = SwayIpc::connectTo(socketPath, error);
    if (!ipc)
        return nullptr;
    return std::make_unique<SwayTree>(std::move(ipc));
}

SwayTree::SwayTree(std::unique_ptr<SwayIpc> ipc) : ipc_(std::move(ipc))
{
    auto self = liveness_.weak(this);
    settle_ = std::make_unique<QTimer>();
    settle_->setSingleShot(true);
    QObject::connect(settle_.get(), &QTimer::timeout, settle_.get(), [this] {
        refresh();
        // With no further change, the reads fall 250 ms and then 1000 ms after the last event, and
        // the timer stops.
        if (++settleReads_ < int(std::size(settleDelays)))
            settle_->start(settleDelays[settleReads_]);
    });
    ipc_->onEvent = [self](const IpcMessage& message) {
        auto* tree = self.lock();
        if (tree && (message.type == ipc::windowEvent || message.type == ipc::workspaceEvent))
            tree->onChange();
    };
    // Subscribing before the first read means a change made after that tree was taken still brings
    // an event.
    ipc_->send(ipc::subscribe, R"(["window","workspace"])", [](std::optional<IpcMessage>) {});
    refresh();
}

SwayTree::~SwayTree() = default;

void SwayTree::onChange()
{
    refresh();
    settleReads_ = 0;
    settle_->start(settleDelays[0]);
}

std::vector<WindowPlace> SwayTree::places()
{
    if (!haveRead_ && !platform::keyboardhold::active()) {
        const std::uint64_t serial = ++sent_;
        if (const auto reply = ipc_->call(ipc::getTree, {}, firstReadBound))
            keep(serial, reply->payload);
    }
    return last_;
}

void SwayTree::refresh()
{
    if (inFlight_) {
        // However many changes arrive during a read, they lead to a single further one.
        again_ = true;
        return;
    }
    inFlight_ = true;
    again_ = false;
    auto self = liveness_.weak(this);
    const std::uint64_t serial = ++sent_;
    ipc_->send(ipc::getTree, {}, [self, serial](std::optional<IpcMessage> reply) {
        auto* tree = self.lock();
        if (!tree)
            return;
        tree->inFlight_ = false;
        if (!reply)
            return;
        tree->keep(serial, reply->payload);
        if (tree->again_)
            tree->refresh();
    });
}

void SwayTree::keep(std::uint64_t serial, const QByteArray& tree)
{
    // If refresh() sent 1 and places() then sent 2 and kept its answer, the answer to 1 arrives
    // later and is dropped as older.
    if (serial < kept_)
        return;
    kept_ = serial;
    last_ = placesFromTree(tree);
    haveRead_ = true;
}

} // namespace platform::wayland::sway
