// Turns the keys the overlay panel receives into the keyboard tap's events.
#pragma once

#include <QObject>

#include <cstdint>
#include <set>

class QKeyEvent;

namespace platform::wayland {

class KeyFeed;

// Installed on the panel's window while it holds the keyboard. Only Tab,
// Shift+Tab, Escape and the trigger modifiers mean anything to a session;
// every other key is swallowed too, so nothing typed during a session
// reaches the panel's QML.
class PanelKeyFilter : public QObject {
public:
    explicit PanelKeyFilter(KeyFeed& feed, QObject* parent = nullptr);

    // Qt's modifiers in the recognizer's flags (platform/Keyboard.h).
    static std::uint64_t flagsOf(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forwardKey(const QKeyEvent& key, bool pressed);
    // Whether a key of the modifier with `flag` is still down once `code`
    // has gone up or down.
    bool stillHeld(std::int64_t code, std::uint64_t flag, bool pressed);

    KeyFeed& feed_;
    // The modifier keys seen going down while the panel has had the
    // keyboard, and not yet up.
    std::set<std::int64_t> held_;
    // Modifiers already down when the keyboard arrived, by keys never seen
    // going down: one key each is assumed, and its release is the first
    // release of a key of that modifier not in held_.
    std::uint64_t heldBeforeFocus_ = 0;
};

} // namespace platform::wayland
