// Passive key grabs with the server's refusal caught and answered as a value.
#include "platform/x11/keyboard/TriggerGrabs.h"

#include "platform/x11/connection/Xcb.h"

#include <algorithm>

namespace platform::x11::kbd {

namespace {

// A grab matches the exact modifier state, so Caps Lock or Num Lock being on
// would otherwise let the keys through.
std::vector<std::uint16_t> lockStates(const KeyMap& map)
{
    std::vector<std::uint16_t> locks = {0, XCB_MOD_MASK_LOCK};
    if (const std::uint16_t num = map.numLockMask(); num != 0 && num != XCB_MOD_MASK_LOCK) {
        locks.push_back(num);
        locks.push_back(static_cast<std::uint16_t>(num | XCB_MOD_MASK_LOCK));
    }
    return locks;
}

} // namespace

platform::TapFailure::Cause TriggerGrabs::take(xcb_connection_t* c, xcb_window_t root, const KeyMap& map,
                                               const platform::TriggerKeys& keys, bool checkModifierKey)
{
    using Cause = platform::TapFailure::Cause;
    const std::uint16_t modifierMask = KeyMap::xMaskFor(keys.flagMask);
    if (modifierMask == 0) {
        release(c, root);
        return Cause::combinationTaken;
    }
    const auto locks = lockStates(map);

    // A program that grabs the modifier key itself (IceWM's menu on Super)
    // gets the whole keyboard from the moment it goes down, Tab included,
    // whatever we grab: pressing the key alone is what we try to take.
    if (checkModifierKey) {
        std::vector<Grab> probe;
        for (std::int64_t code : {keys.leftKeyCode, keys.rightKeyCode}) {
            for (xcb_keycode_t key : map.keycodesFor(code)) {
                for (std::uint16_t lock : locks)
                    probe.push_back({key, lock});
            }
        }
        TriggerGrabs tried;
        const bool free = tried.grabAll(c, root, probe);
        tried.release(c, root);
        if (!free) {
            release(c, root);
            return Cause::modifierTaken;
        }
    }

    std::vector<Grab> wanted;
    for (xcb_keycode_t tab : map.keycodesFor(platform::event::keyTab)) {
        for (std::uint16_t shift : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_SHIFT}}) {
            for (std::uint16_t lock : locks)
                wanted.push_back({tab, static_cast<std::uint16_t>(modifierMask | shift | lock)});
        }
    }
    std::vector<Grab> missing;
    std::vector<Grab> stale;
    for (const Grab& g : wanted) {
        if (std::find(held_.begin(), held_.end(), g) == held_.end())
            missing.push_back(g);
    }
    for (const Grab& g : held_) {
        if (std::find(wanted.begin(), wanted.end(), g) == wanted.end())
            stale.push_back(g);
    }
    if (!grabAll(c, root, missing)) {
        release(c, root);
        return Cause::combinationTaken;
    }
    for (const Grab& g : stale) {
        xcb_ungrab_key(c, g.keycode, root, g.modifiers);
        held_.erase(std::find(held_.begin(), held_.end(), g));
    }
    xcb_flush(c);
    return Cause::none;
}

bool TriggerGrabs::grabAll(xcb_connection_t* c, xcb_window_t root, const std::vector<Grab>& grabs)
{
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(grabs.size());
    for (const Grab& g : grabs)
        cookies.push_back(
            xcb_grab_key_checked(c, 0, root, g.modifiers, g.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        Reply<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        if (error)
            refused = true;
        else
            held_.push_back(grabs[i]);
    }
    return !refused && !xcb_connection_has_error(c);
}

void TriggerGrabs::release(xcb_connection_t* c, xcb_window_t root)
{
    for (const Grab& g : held_)
        xcb_ungrab_key(c, g.keycode, root, g.modifiers);
    held_.clear();
    xcb_flush(c);
}

} // namespace platform::x11::kbd
