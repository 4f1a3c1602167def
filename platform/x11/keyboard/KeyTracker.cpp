// The pressed-key set and the one-copy-per-event rule of the X11 tap.
#include "platform/x11/keyboard/KeyTracker.h"

#include <algorithm>

namespace platform::x11::kbd {

namespace {
// Keeps the set of held keys and a short queue of recent events, so that a key change arriving
// both raw and grabbed is counted once. feed asks isEcho whether the other path already delivered
// the event, then treats modifiers and ordinary keys differently. seed loads the starting state
// and forceUp corrects it when a release is late. All of them share down_, from which flags
// derives the modifier state.
constexpr std::size_t recentLimit = 16;
}

void KeyTracker::seed(const std::uint8_t* keys)
{
    down_.reset();
    for (std::size_t k = 0; k < 256; ++k) {
        // Keycode 23 is byte 2, bit 7.
        if (keys[k / 8] & (1u << (k % 8)))
            down_.set(k);
    }
}

bool KeyTracker::isEcho(xcb_keycode_t keycode, bool press, xcb_timestamp_t time, Path path)
{
    // Both copies of one event carry the server's time stamp of that event;
    // two distinct changes of one key never share key, direction and
    // millisecond while arriving by different paths.
    auto it = std::find_if(recent_.begin(), recent_.end(), [&](const Seen& s) {
        return s.keycode == keycode && s.press == press && s.time == time && s.path != path;
    });
    if (it == recent_.end())
        return false;
    // One record cancels one copy; it must not swallow a later event too.
    recent_.erase(it);
    return true;
}

std::optional<KeyTracker::Output> KeyTracker::feed(const KeyMap& map, xcb_keycode_t keycode, bool press,
                                                   xcb_timestamp_t time, Path path, std::uint16_t grabbedState)
{
    const bool echo = isEcho(keycode, press, time, path);
    if (!echo) {
        recent_.push_back({keycode, press, time, path});
        if (recent_.size() > recentLimit)
            recent_.pop_front();
    }

    const KeyMap::Key& key = map.key(keycode);
    if (!key.modifier) {
        // The first copy has already updated the set. A grabbed copy is still reported below even
        // as an echo, because its raw twin returned nothing.
        if (!echo)
            down_.set(keycode, press);
        if (path == Path::raw)
            return std::nullopt;
        Output out;
        out.type = press ? platform::event::keyDown : platform::event::keyUp;
        out.event.keyCode = key.code;
        out.event.flags = KeyMap::flagsFor(grabbedState);
        return out;
    }

    if (echo)
        return std::nullopt;
    const bool wasDown = down_.test(keycode);
    // This also absorbs the real release that arrives after forceUp has cleared the key.
    if (!press && !wasDown)
        return std::nullopt;
    if (press && wasDown && key.modifier)
        return std::nullopt;
    // Must precede the call to flags, which reads this set to give the state after the change.
    down_.set(keycode, press);

    Output out;
    out.event.keyCode = key.code;
    out.event.flags = flags(map);
    out.type = platform::event::flagsChanged;
    return out;
}

std::optional<KeyTracker::Output> KeyTracker::forceUp(const KeyMap& map, xcb_keycode_t keycode)
{
    if (!down_.test(keycode))
        return std::nullopt;
    down_.reset(keycode);
    Output out;
    out.type = map.key(keycode).modifier ? platform::event::flagsChanged : platform::event::keyUp;
    out.event.keyCode = map.key(keycode).code;
    out.event.flags = flags(map);
    return out;
}

std::uint64_t KeyTracker::flags(const KeyMap& map) const
{
    std::uint64_t flags = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        // Flags are combined over held keys, so releasing one Shift while the other is down keeps
        // the Shift flag.
        if (down_.test(k))
            flags |= map.key(static_cast<xcb_keycode_t>(k)).flag;
    }
    return flags;
}

} // namespace platform::x11::kbd
