// Icons from the desktop's icon theme, by name: each name looked up once, in
// idle time between sessions, and remembered; asking never touches a file.
#pragma once

#include <QImage>
#include <QObject>

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

namespace platform::xdg {

class ThemedIcons {
public:
    // Images of `size` × `size` pixels at most.
    explicit ThemedIcons(int size);

    enum class State { pending, found, none };
    struct Lookup {
        State state = State::none;
        QImage image; // when found
    };
    // What the theme has for `name` as far as already looked up. A name not
    // looked up yet is queued and answers pending; a name that is not an
    // icon name (see isIconName) answers none at once.
    Lookup lookup(const std::string& name);

    // Called on the main thread with each name whose lookup has finished.
    void setResolvedHandler(std::function<void(const std::string&)> handler) { resolved_ = std::move(handler); }

private:
    void scheduleNext();
    void resolveNext();

    int size_;
    QObject context_;
    std::unordered_map<std::string, Lookup> known_;
    std::deque<std::string> queue_;
    bool scheduled_ = false;
    std::function<void(const std::string&)> resolved_;
};

} // namespace platform::xdg
