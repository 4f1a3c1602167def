// The smallest headless sway a test of Quorvex's sway bindings needs: its own
// runtime directory and configuration, run as nobody when the test is root
// (sway refuses root), and programs run in it the same way.
#pragma once

#include "tests/e2e/support/XSession.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e::sway {

class PrivateSway {
public:
    // Starts sway with `config` and waits (bounded) for its IPC socket;
    // throws when it never appears.
    explicit PrivateSway(const std::string& config);
    ~PrivateSway();
    PrivateSway(const PrivateSway&) = delete;
    PrivateSway& operator=(const PrivateSway&) = delete;

    const std::string& socket() const { return socket_; }

    // A program of the test's own (as the test's user) or in the session
    // (as sway's user, with its Wayland display); output kept.
    Process start(const std::vector<std::string>& argv, bool asSessionUser);
    // Runs one to its end (bounded): exit status and output.
    std::pair<std::optional<int>, std::string> run(const std::vector<std::string>& argv, bool asSessionUser,
                                                   std::chrono::milliseconds bound = std::chrono::seconds(30));
    // A sway command through swaymsg: its exit status and reply.
    std::pair<std::optional<int>, std::string> swaymsg(const std::vector<std::string>& args);

private:
    std::vector<std::string> sessionPrefix() const;

    std::string dir_;
    std::string runtime_;
    std::string socket_;
    std::string waylandDisplay_;
    Process sway_;
    int outputs_ = 0;
};

} // namespace e2e::sway
