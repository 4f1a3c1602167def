// Passive key grabs with the server's refusal caught and answered as a value.
#include "platform/x11/keyboard/TriggerGrabs.h"

#include "platform/Keyboard.h"
#include "platform/x11/connection/Xcb.h"


namespace platform::x11::kbd {

bool TriggerGrabs::take(xcb_connection_t* c, xcb_window_t root, const KeyMap& map, std::uint16_t modifierMask)
{
    release(c, root);
    if (modifierMask == 0)
        return false;

    // A grab matches the exact modifier state, so Caps Lock or Num Lock
    // being on would otherwise let the keys through.
    std::vector<std::uint16_t> locks = {0, XCB_MOD_MASK_LOCK};
    if (const std::uint16_t num = map.numLockMask(); num != 0 && num != XCB_MOD_MASK_LOCK) {
        locks.push_back(num);
        locks.push_back(static_cast<std::uint16_t>(num | XCB_MOD_MASK_LOCK));
    }

    struct Pending {
        Grab grab;
        xcb_void_cookie_t cookie;
    };
    std::vector<Pending> pending;
    for (xcb_keycode_t tab : map.keycodesFor(platform::event::keyTab)) {
        for (std::uint16_t shift : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_SHIFT}}) {
            for (std::uint16_t lock : locks) {
                const auto modifiers = static_cast<std::uint16_t>(modifierMask | shift | lock);
                pending.push_back({{tab, modifiers},
                                   xcb_grab_key_checked(c, 0, root, modifiers, tab, XCB_GRAB_MODE_ASYNC,
                                                        XCB_GRAB_MODE_ASYNC)});
            }
        }
    }

    bool refused = false;
    for (const Pending& p : pending) {
        Reply<xcb_generic_error_t> error(xcb_request_check(c, p.cookie));
        if (error)
            refused = true;
        else
            held_.push_back(p.grab);
    }
    if (refused || xcb_connection_has_error(c)) {
        release(c, root);
        return false;
    }
    return true;
}

void TriggerGrabs::release(xcb_connection_t* c, xcb_window_t root)
{
    for (const Grab& g : held_)
        xcb_ungrab_key(c, g.keycode, root, g.modifiers);
    held_.clear();
    xcb_flush(c);
}

} // namespace platform::x11::kbd
