// Qt key events of the overlay panel in the recognizer's numbering.
#include "platform/wayland/overlay/PanelKeyFilter.h"

#include "platform/wayland/keys/KeyFeed.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace platform::wayland {

namespace {

// The recognizer's codes of the modifiers (Sources/KeyboardMonitor/ModifierKey):
// left and right Super, Alt and Ctrl.
constexpr std::int64_t superLeft = 55;
constexpr std::int64_t superRight = 54;
constexpr std::int64_t altLeft = 58;
constexpr std::int64_t altRight = 61;
constexpr std::int64_t controlLeft = 59;
constexpr std::int64_t controlRight = 62;

constexpr std::uint64_t flagControl = 0x40000;
constexpr std::uint64_t flagAlt = 0x80000;
constexpr std::uint64_t flagSuper = 0x100000;

// XKB keysyms of the right-hand modifiers, which Qt reports as the same key
// as the left ones; the keysym tells them apart.
constexpr quint32 keysymControlRight = 0xffe4;
constexpr quint32 keysymMetaRight = 0xffe8;
constexpr quint32 keysymAltRight = 0xffea;
constexpr quint32 keysymSuperRight = 0xffec;

struct ModifierKey {
    std::int64_t code = 0;
    std::uint64_t flag = 0;
};

ModifierKey modifierKey(const QKeyEvent& key)
{
    const quint32 keysym = key.nativeVirtualKey();
    switch (key.key()) {
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: {
        const bool right = key.key() == Qt::Key_Super_R || keysym == keysymSuperRight || keysym == keysymMetaRight;
        return {right ? superRight : superLeft, flagSuper};
    }
    case Qt::Key_Alt:
        return {keysym == keysymAltRight ? altRight : altLeft, flagAlt};
    case Qt::Key_Control:
        return {keysym == keysymControlRight ? controlRight : controlLeft, flagControl};
    default:
        return {};
    }
}

std::uint64_t flagOfCode(std::int64_t code)
{
    switch (code) {
    case superLeft:
    case superRight:
        return flagSuper;
    case altLeft:
    case altRight:
        return flagAlt;
    case controlLeft:
    case controlRight:
        return flagControl;
    default:
        return 0;
    }
}

} // namespace

PanelKeyFilter::PanelKeyFilter(KeyFeed& feed, QObject* parent) : QObject(parent), feed_(feed) {}

std::uint64_t PanelKeyFilter::flagsOf(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= platform::event::flagShift;
    if (modifiers & Qt::ControlModifier)
        flags |= flagControl;
    if (modifiers & Qt::AltModifier)
        flags |= flagAlt;
    if (modifiers & Qt::MetaModifier)
        flags |= flagSuper;
    return flags;
}

bool PanelKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        forwardKey(*static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        return true;
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    case QEvent::FocusIn: {
        // The compositor sends the modifiers held with the keyboard's
        // arrival; Qt has them by the time the window hears of its focus.
        const std::uint64_t flags = flagsOf(QGuiApplication::queryKeyboardModifiers());
        held_.clear();
        heldBeforeFocus_ = flags & (flagControl | flagAlt | flagSuper);
        feed_.overlayFocused(flags);
        break;
    }
    case QEvent::FocusOut:
        feed_.overlayUnfocused();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PanelKeyFilter::forwardKey(const QKeyEvent& key, bool pressed)
{
    const std::uint64_t flags = flagsOf(key.modifiers());
    switch (key.key()) {
    case Qt::Key_Tab:
        if (pressed)
            feed_.overlayKey(platform::event::keyDown, {platform::event::keyTab, flags});
        return;
    case Qt::Key_Backtab:
        // Shift+Tab arrives as its own key on most layouts; the recognizer
        // knows it as Tab with Shift held.
        if (pressed)
            feed_.overlayKey(platform::event::keyDown,
                             {platform::event::keyTab, flags | platform::event::flagShift});
        return;
    case Qt::Key_Escape:
        if (pressed)
            feed_.overlayKey(platform::event::keyDown, {platform::event::keyEscape, flags});
        return;
    default:
        break;
    }
    const ModifierKey modifier = modifierKey(key);
    if (!modifier.code)
        return;
    // Whether Qt counts the key's own modifier in an event for that key
    // differs between versions and platforms: the state after the event is
    // what the recognizer expects, so it is set here from the keys held.
    // With both Super keys down, letting go of one leaves Super held.
    if (key.isAutoRepeat())
        return;
    const bool held = stillHeld(modifier.code, modifier.flag, pressed);
    const std::uint64_t after = held ? (flags | modifier.flag) : (flags & ~modifier.flag);
    feed_.overlayKey(platform::event::flagsChanged, {modifier.code, after});
}

bool PanelKeyFilter::stillHeld(std::int64_t code, std::uint64_t flag, bool pressed)
{
    if (pressed) {
        held_.insert(code);
        return true;
    }
    if (held_.erase(code) == 0)
        heldBeforeFocus_ &= ~flag;
    if (heldBeforeFocus_ & flag)
        return true;
    return std::any_of(held_.begin(), held_.end(), [&](std::int64_t other) { return flagOfCode(other) == flag; });
}

} // namespace platform::wayland
