// The smallest headless sway this test needs, until the shared Wayland
// harness is there: sway and its clients as nobody (sway refuses root) with
// a runtime folder of their own, killed with the session.
#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace waylandlist {

class PrivateSway {
public:
    PrivateSway();
    ~PrivateSway();
    PrivateSway(const PrivateSway&) = delete;
    PrivateSway& operator=(const PrivateSway&) = delete;

    // Empty when sway came up; else why not.
    const std::string& problem() const { return problem_; }
    // The compositor's socket, as an absolute path.
    const std::string& socket() const { return socket_; }

    // Starts a client of this sway (as the same user).
    pid_t spawn(const std::vector<std::string>& argv);
    // swaymsg's answer, or empty on failure; bounded.
    QByteArray message(const std::vector<std::string>& args);
    QJsonObject tree();
    // The focused window's title in the tree, empty when none.
    std::string focusedTitle();
    // Ends sway at once, as when it crashes.
    void kill();

    // Polls until `done` holds or `timeout` passes, running Qt's events meanwhile.
    static bool waitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    pid_t start(const std::vector<std::string>& argv, const std::string& logName);
    std::vector<std::string> environment() const;

    std::string dir_;
    std::string runtime_;
    std::string socket_;
    std::string swaySocket_;
    std::string problem_;
    pid_t sway_ = -1;
    std::vector<pid_t> children_;
};

} // namespace waylandlist
