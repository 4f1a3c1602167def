// Window places from sway's tree, kept current from its window and
// workspace events so that reading them never waits on sway.
#pragma once

#include "platform/WeakRef.h"
#include "platform/wayland/WindowPlaces.h"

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

    std::unique_ptr<SwayIpc> ipc_;
    std::vector<WindowPlace> last_;
    bool haveRead_ = false;
    bool inFlight_ = false;
    // Something changed while a read was on its way: read once more.
    bool again_ = false;
    platform::Liveness liveness_;
};

} // namespace platform::wayland::sway
