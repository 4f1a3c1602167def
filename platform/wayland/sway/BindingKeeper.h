// Someone who outlives Quorvex and takes its sway bindings away when it ends
// without doing so itself (a crash, SIGKILL, the OOM killer).
#pragma once

#include <string>
#include <sys/types.h>

namespace platform::wayland::sway {

// sway keeps runtime bindings until its configuration is reloaded: a
// `bindsym ... nop` left by a dead Quorvex swallows the combination, and the
// key reaches neither the user's applications nor anything that answers.
// A small shell started once, in a process group of its own and deaf to the
// usual signals, reads the commands that would undo our bindings from a
// socket; when it closes (our process is gone, however it ended) it runs
// the last of them through swaymsg. The key path pays nothing for it.
class BindingKeeper {
public:
    // `socket`: the sway IPC socket the bindings were made on.
    explicit BindingKeeper(const std::string& socket);
    ~BindingKeeper();
    BindingKeeper(const BindingKeeper&) = delete;
    BindingKeeper& operator=(const BindingKeeper&) = delete;

    // What to run should we end now; empty when nothing of ours is bound.
    void keep(const std::string& undoCommands);
    bool running() const { return channel_ >= 0; }

private:
    int channel_ = -1;
};

} // namespace platform::wayland::sway
