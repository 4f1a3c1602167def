// Window places from sway's tree, kept current from its window and
// workspace events so that reading them never waits on sway.
#pragma once

#include "platform/WeakRef.h"
#include "platform/wayland/WindowPlaces.h"

#include <QByteArray>

class QTimer;

#include <cstdint>
#include <memory>
#include <string>

namespace platform::wayland::sway {

class SwayIpc;

class SwayTree : public WindowPlaces {
public:
    // On a connection of its own; null when nothing answers at `socketPath`.
    static std::unique_ptr<SwayTree> connect(const std::string& socketPath);
    explicit SwayTree(std::unique_ptr<SwayIpc> ipc);
    ~SwayTree() override;

    // The last tree read. Only the very first call, when none has arrived
    // yet, waits for one, at most half a second and never while a session
    // holds the keyboard.
    std::vector<WindowPlace> places() override;

private:
    void refresh();
    // Keeps the answer unless a read sent later was already kept: sway
    // answers in order, but a bounded read's answer is used at once while
    // an earlier one waits on the loop.
    void keep(std::uint64_t serial, const QByteArray& tree);

    void onChange();

    std::unique_ptr<SwayIpc> ipc_;
    // sway lays a window out after announcing it and sends nothing when the
    // layout settles: the tree is read again a little after each burst.
    std::unique_ptr<QTimer> settle_;
    int settleReads_ = 0;
    std::vector<WindowPlace> last_;
    bool haveRead_ = false;
    bool inFlight_ = false;
    // Something changed while a read was on its way: read once more.
    bool again_ = false;
    std::uint64_t sent_ = 0;
    std::uint64_t kept_ = 0;
    platform::Liveness liveness_;
};

} // namespace platform::wayland::sway
