// The system-wide keyboard tap: sees every key event of the session before
// applications do, and may consume it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Event types and fields in the recognizer's own numbering; backends translate.
namespace event {
constexpr std::uint32_t keyDown = 10;
constexpr std::uint32_t keyUp = 11;
constexpr std::uint32_t flagsChanged = 12;
// Sent instead of an event when the system has switched the tap off.
constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;
// Sent when the tap could not hold the keyboard for a session that has just
// opened (another client took it first): the session must end at once.
constexpr std::uint32_t sessionCancelled = 0xFFFFFFFD;

constexpr std::int64_t keyTab = 48;
constexpr std::int64_t keyEscape = 53;
constexpr std::uint64_t flagShift = 0x20000;
} // namespace event

struct KeyEvent {
    std::int64_t keyCode = 0;
    std::uint64_t flags = 0;
};

enum class TapResult { pass, consume };

// Called on the main thread for every key down, key up and flags change, and
// with one of the tapDisabled types when the system disabled the tap.
using TapCallback = std::function<TapResult(std::uint32_t type, const KeyEvent& event)>;

// The modifier whose Tab and Shift+Tab the recognizer will consume. Backends
// that cannot decide an event's fate after seeing it claim these in advance.
struct TriggerKeys {
    std::uint64_t flagMask = 0;
    std::int64_t leftKeyCode = 0;
    std::int64_t rightKeyCode = 0;
};

// Why a tap is not delivering, as the rest of the program shows it.
struct TapFailure {
    enum class Cause {
        none,
        // Another client holds the trigger modifier with Tab (a window
        // manager binding, for example).
        combinationTaken,
        // Another program holds the modifier key itself, so every key pressed
        // with it goes there first and no grab of ours can take the Tab.
        modifierTaken,
        // The X server lacks XInput 2.1 or later, which raw key events need.
        noXInput2,
        // An Xwayland server: keys of Wayland clients are never seen.
        waylandSession,
        // No X display could be opened.
        noDisplay,
        // The compositor's IPC, through which the trigger is bound (sway's
        // $SWAYSOCK), does not answer; `holder` names the compositor.
        compositorSilent,
        // The compositor's IPC socket refuses the connection or is not
        // there ($SWAYSOCK of a sway that has ended, or of another session);
        // `holder` names the compositor.
        compositorUnreachable,
    };
    Cause cause = Cause::none;
    // The program believed to hold the keys (the window manager's name) for
    // the two "taken" causes; empty when unknown. Text from another program:
    // show it as plain text.
    std::string holder;
    // Hotkey daemons of this user that were running (for the two "taken"
    // causes): they bind keys too, and on a window manager that binds none
    // (bspwm with sxhkd) they are the holder. Shown as plain text only.
    std::vector<std::string> hotkeyDaemons;

    TapFailure() = default;
    TapFailure(Cause cause, std::string holder = {}, std::vector<std::string> hotkeyDaemons = {})
        : cause(cause), holder(std::move(holder)), hotkeyDaemons(std::move(hotkeyDaemons))
    {
    }

    explicit operator bool() const { return cause != Cause::none; }
    bool operator==(const TapFailure&) const = default;
};

// What attaches a tap to the main loop; delivery needs it added.
class TapSource {
public:
    virtual ~TapSource() = default;
    virtual void addToMainLoop() = 0;
    virtual void removeFromMainLoop() = 0;
};

class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual std::unique_ptr<TapSource> createSource() = 0;

    // Which modifier triggers the gesture; set before enabling and on change.
    virtual void setTrigger(const TriggerKeys& keys) = 0;
    // Follows the recognizer's session: while one is active every key must
    // reach the tap so the modifier release and Escape are seen.
    virtual void setSessionActive(bool active) = 0;

    // Why the tap delivers nothing although enabled; none while it works.
    virtual TapFailure failure() const = 0;
    // Called on the main thread whenever failure() changes after creation:
    // a trigger another client holds, keys moved by a keymap change that can
    // no longer be taken, or the keys free again.
    virtual void setFailureHandler(std::function<void(const TapFailure&)> handler) = 0;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Whether the session lets us see and take keys system-wide. `prompt`
    // lets the platform ask the user when it can; X11 has nothing to ask.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // A new tap, disabled and not attached; none when it cannot be made, with
    // the reason in `failure` (for example another client already holds the
    // trigger keys).
    virtual std::unique_ptr<EventTap> createEventTap(const TriggerKeys& keys, TapCallback callback,
                                                     TapFailure& failure) = 0;
    // Whether `keys` could be taken right now: tries them and lets go again.
    // Keys held by one of our own taps count as taken.
    virtual TapFailure probeTrigger(const TriggerKeys& keys) = 0;
};

} // namespace platform
