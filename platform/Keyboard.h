// The system-wide keyboard tap: sees every key event of the session before
// applications do, and may consume it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Event types and fields in the recognizer's own numbering; backends translate.
namespace event {
constexpr std::uint32_t keyDown = 10;
constexpr std::uint32_t keyUp = 11;
constexpr std::uint32_t flagsChanged = 12;
// Sent instead of an event when the system has switched the tap off.
constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;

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
    // Whether a gesture is in progress: while it is, every key must reach the
    // tap so the modifier release and Escape are seen.
    virtual void setSessionActive(bool active) = 0;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Whether the session lets us see and take keys system-wide. `prompt`
    // lets the platform ask the user when it can; X11 has nothing to ask.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // A new tap, disabled and not attached; none when it cannot be made (for
    // example another client already holds the trigger keys).
    virtual std::unique_ptr<EventTap> createEventTap(const TriggerKeys& keys, TapCallback callback) = 0;
};

} // namespace platform
