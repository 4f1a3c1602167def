// Whether global keys can be seen here, and the X11 tap's factory.
#include "platform/x11/keyboard/X11Keyboard.h"

#include "platform/x11/connection/Xcb.h"
#include "platform/x11/keyboard/KeyboardAccess.h"
#include "platform/x11/keyboard/X11EventTap.h"

namespace platform::x11 {

// Opens a connection just for this question and closes it on return, so each call asks the server
// afresh.
bool X11Keyboard::isProcessTrusted(bool /*prompt*/)
{
    Connection c = connectToDisplay();
    // A null connection ends the test here, before the access check could receive it.
    return c && kbd::keyboardAccess(c.get()) == platform::TapFailure::Cause::none;
}

std::unique_ptr<platform::EventTap> X11Keyboard::createEventTap(const platform::TriggerKeys& keys,
                                                               platform::TapCallback callback,
                                                               platform::TapFailure& failure)
{
    return X11EventTap::create(keys, std::move(callback), failure);
}

// The trial grabs come from a separate connection, so an enabled tap already holding the same keys
// counts as another client and makes them look taken.
platform::TapFailure X11Keyboard::probeTrigger(const platform::TriggerKeys& keys)
{
    return X11EventTap::probe(keys);
}

} // namespace platform::x11
