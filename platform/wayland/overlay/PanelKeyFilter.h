// Turns the keys the overlay panel receives into the keyboard tap's events.
#pragma once

#include <QObject>

#include <cstdint>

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

    KeyFeed& feed_;
};

} // namespace platform::wayland
