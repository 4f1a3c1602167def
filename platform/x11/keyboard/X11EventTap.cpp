// The X11 keyboard tap: raw key events, passive and active grabs, and the
// hand-over between them so each key reaches the recognizer once.
#include "platform/x11/keyboard/X11EventTap.h"

#include "platform/AttachedTapSource.h"
#include "platform/x11/keyboard/HotkeyDaemons.h"
#include "platform/x11/keyboard/KeyboardAccess.h"
#include "platform/KeyboardHold.h"

#include <xcb/xinput.h>

#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <optional>

namespace platform::x11 {



namespace {

// The master keyboard paired with our client pointer: the core keyboard.
// Slave devices repeat every event the master reports, so only it is watched.
std::optional<xcb_input_device_id_t> coreKeyboard(xcb_connection_t* c)
{
    auto pointerCookie = xcb_input_xi_get_client_pointer(c, XCB_NONE);
    auto devicesCookie = xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL_MASTER);
    Reply<xcb_input_xi_get_client_pointer_reply_t> pointer(xcb_input_xi_get_client_pointer_reply(c, pointerCookie, nullptr));
    Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(c, devicesCookie, nullptr));
    if (!devices)
        return std::nullopt;
    std::optional<xcb_input_device_id_t> first;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        if (info->type != XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD)
            continue;
        if (pointer && info->attachment == pointer->deviceid)
            return info->deviceid;
        if (!first)
            first = info->deviceid;
    }
    return first;
}

bool selectRawKeys(xcb_connection_t* c, xcb_window_t root, xcb_input_device_id_t device)
{
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{device, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &mask.head)));
    return !error;
}

} // namespace

std::unique_ptr<X11EventTap> X11EventTap::create(const platform::TriggerKeys& keys, platform::TapCallback callback,
                                                 platform::TapFailure& failure)
{
    using Cause = platform::TapFailure::Cause;
    int screen = 0;
    Connection c = connectToDisplay(&screen);
    if (!c) {
        failure = {Cause::noDisplay, {}};
        return nullptr;
    }
    const xcb_window_t root = screenRoot(c.get(), screen);
    if (const Cause cause = kbd::keyboardAccess(c.get()); cause != Cause::none) {
        failure = {cause, {}};
        return nullptr;
    }
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c.get(), &xcb_input_id);
    const auto device = coreKeyboard(c.get());
    if (!device || !selectRawKeys(c.get(), root, *device)) {
        failure = {Cause::noXInput2, {}};
        return nullptr;
    }

    std::unique_ptr<X11EventTap> tap(
        new X11EventTap(std::move(c), root, xinput->major_opcode, keys, std::move(callback)));
    xcb_connection_t* conn = tap->connection_.get();
    tap->keyMap_ = kbd::KeyMap::read(conn);
    // Whether the keys are ours to take is known only by trying; the tap
    // starts disabled, so it lets go again until it is enabled.
    tap->claimTrigger();
    if (tap->failure_) {
        failure = tap->failure_;
        return nullptr;
    }
    tap->grabs_.release(conn, root);

    // After selecting raw events, so no change falls between the two.
    Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(conn, xcb_query_keymap(conn), nullptr));
    if (keymap)
        tap->tracker_.seed(keymap->keys);
    if (xcb_connection_has_error(conn)) {
        failure = {Cause::noDisplay, {}};
        return nullptr;
    }
    failure = {};
    return tap;
}

platform::TapFailure X11EventTap::probe(const platform::TriggerKeys& keys)
{
    using Cause = platform::TapFailure::Cause;
    int screen = 0;
    Connection c = connectToDisplay(&screen);
    if (!c)
        return {Cause::noDisplay, {}};
    const xcb_window_t root = screenRoot(c.get(), screen);
    if (const Cause cause = kbd::keyboardAccess(c.get()); cause != Cause::none)
        return {cause, {}};
    const kbd::KeyMap map = kbd::KeyMap::read(c.get());
    kbd::TriggerGrabs grabs;
    const Cause cause = grabs.take(c.get(), root, map, keys);
    grabs.release(c.get(), root);
    sync(c.get());
    if (cause == Cause::none)
        return {};
    return {cause, kbd::windowManagerName(c.get(), root), kbd::runningHotkeyDaemons()};
}

X11EventTap::X11EventTap(Connection connection, xcb_window_t root, std::uint8_t xinputOpcode,
                         platform::TriggerKeys keys, platform::TapCallback callback)
    : connection_(std::move(connection)), root_(root), xinputOpcode_(xinputOpcode), trigger_(keys),
      callback_(std::move(callback))
{
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_.get()), QSocketNotifier::Read);
    notifier_->setEnabled(false);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { pump(); });
}

X11EventTap::~X11EventTap()
{
    notifier_.reset();
    // Closing the connection would free the grabs anyway; saying so first
    // keeps the order plain for the server.
    if (!xcb_connection_has_error(connection_.get()))
        releaseEverything();
}

void X11EventTap::setEnabled(bool enabled)
{
    if (enabled) {
        if (enabled_ && !failure_)
            return;
        enabled_ = true;
        claimTrigger();
        if (!failure_ && sessionActive_)
            takeKeyboard();
    } else {
        if (!enabled_)
            return;
        enabled_ = false;
        releaseEverything();
    }
    schedulePump();
}

std::unique_ptr<platform::TapSource> X11EventTap::createSource()
{
    return std::make_unique<platform::AttachedTapSource<X11EventTap>>(liveness_.weak(this));
}

void X11EventTap::setTrigger(const platform::TriggerKeys& keys)
{
    trigger_ = keys;
    if (!enabled_)
        return;
    // When another client holds the new trigger's keys the tap goes quiet:
    // no grabs and no deliveries, so the recognizer never runs a gesture that
    // the other client acts on too. It says so through the failure handler,
    // and stays so until a later trigger or enabling succeeds.
    claimTrigger();
    if (failure_)
        releaseKeyboard();
    schedulePump();
}

void X11EventTap::setSessionActive(bool active)
{
    sessionActive_ = active;
    // File work elsewhere waits for the end of the session.
    platform::keyboardhold::set(active);
    if (!active)
        releaseKeyboard();
    else if (enabled_ && !failure_)
        takeKeyboard();
    schedulePump();
}

void X11EventTap::attach()
{
    ++attached_;
    notifier_->setEnabled(!xcb_connection_has_error(connection_.get()));
    schedulePump();
}

void X11EventTap::detach()
{
    if (attached_ > 0 && --attached_ == 0)
        notifier_->setEnabled(false);
}

void X11EventTap::setFailureHandler(std::function<void(const platform::TapFailure&)> handler)
{
    failureHandler_ = std::move(handler);
}

void X11EventTap::claimTrigger(bool checkModifierKey)
{
    using Cause = platform::TapFailure::Cause;
    xcb_connection_t* c = connection_.get();
    const Cause cause = grabs_.take(c, root_, keyMap_, trigger_, checkModifierKey);
    platform::TapFailure now;
    // /proc is read only with the keys refused, never while a session holds
    // the keyboard.
    if (cause != Cause::none)
        now = {cause, kbd::windowManagerName(c, root_),
               sessionActive_ ? failure_.hotkeyDaemons : kbd::runningHotkeyDaemons()};
    if (now == failure_)
        return;
    failure_ = std::move(now);
    if (failureHandler_)
        failureHandler_(failure_);
}

void X11EventTap::takeKeyboard()
{
    if (keyboardGrabbed_)
        return;
    // A passive grab only holds the keyboard while Tab is down; once Tab is
    // up the rest of the gesture would reach the focused application. The
    // key map is asked in the same round trip: a quick hand may have let go
    // of the modifier before the grab took effect.
    xcb_connection_t* c = connection_.get();
    auto grabCookie = xcb_grab_keyboard(c, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    auto keysCookie = xcb_query_keymap(c);
    Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(c, grabCookie, nullptr));
    Reply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(c, keysCookie, nullptr));
    keyboardGrabbed_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    if (!keyboardGrabbed_) {
        // Another client took the keyboard first (an open menu): the keys
        // of this session would reach it too, so there is no session.
        deliverLater(platform::event::sessionCancelled, platform::KeyEvent{});
        return;
    }
    if (!keys)
        return;
    // The server's key map is ahead of the events still queued for us: it
    // is compared once every event sent before it has been handled.
    KeymapCheck check;
    check.sequence = keysCookie.sequence;
    std::copy(std::begin(keys->keys), std::end(keys->keys), check.keys.begin());
    keymapCheck_ = check;
    schedulePump();
}

void X11EventTap::checkModifierStillDown()
{
    const KeymapCheck check = *keymapCheck_;
    keymapCheck_.reset();
    if (!keyboardGrabbed_)
        return;
    const auto trigger = triggerKeycodes();
    const auto down = [&](xcb_keycode_t k) { return (check.keys[k / 8] & (1u << (k % 8))) != 0; };
    if (std::any_of(trigger.begin(), trigger.end(), down))
        return;
    // Up on the server, yet no release reached us: it is not coming. The
    // session ends as the release would have ended it.
    for (xcb_keycode_t k : trigger) {
        if (const auto out = tracker_.forceUp(keyMap_, k))
            pending_.push_back(*out);
    }
}

std::vector<xcb_keycode_t> X11EventTap::triggerKeycodes() const
{
    auto keys = keyMap_.keycodesFor(trigger_.leftKeyCode);
    for (xcb_keycode_t k : keyMap_.keycodesFor(trigger_.rightKeyCode))
        keys.push_back(k);
    return keys;
}

void X11EventTap::deliverLater(std::uint32_t type, const platform::KeyEvent& event)
{
    // Never from inside a delivery: the recognizer is still judging the
    // event that led here.
    pending_.push_back({type, event});
    schedulePump();
}

void X11EventTap::releaseKeyboard()
{
    if (!keyboardGrabbed_)
        return;
    keyboardGrabbed_ = false;
    xcb_ungrab_keyboard(connection_.get(), XCB_CURRENT_TIME);
    // Carried out before the end of the gesture is announced: a key typed
    // once the switcher has closed must not land in a grab that is still
    // waiting in the socket.
    sync(connection_.get());
}

void X11EventTap::releaseEverything()
{
    grabs_.release(connection_.get(), root_);
    releaseKeyboard();
    // Done by the server before we return, so whoever learns that the tap
    // is off can take the keyboard at once.
    sync(connection_.get());
}

void X11EventTap::schedulePump()
{
    QMetaObject::invokeMethod(notifier_.get(), [this] { pump(); }, Qt::QueuedConnection);
}

void X11EventTap::pump()
{
    // Handling an event may make requests (grabs); the loop that is already
    // running picks up whatever they pulled in.
    if (pumping_ || attached_ == 0)
        return;
    xcb_connection_t* c = connection_.get();
    const auto self = liveness_.weak(this);
    pumping_ = true;
    while (attached_ > 0) {
        if (!pending_.empty()) {
            const kbd::KeyTracker::Output out = pending_.front();
            pending_.pop_front();
            if (delivering())
                callback_(out.type, out.event);
            if (!self.lock())
                return;
            continue;
        }
        Reply<xcb_generic_event_t> event(stashedEvent_ ? stashedEvent_.release() : xcb_poll_for_event(c));
        // Every event the server sent before answering the key map query
        // carries a lower sequence number; with none left, compare.
        if (keymapCheck_ && (!event || event->full_sequence >= keymapCheck_->sequence)) {
            checkModifierStillDown();
            if (!pending_.empty()) {
                stashedEvent_ = std::move(event);
                continue;
            }
        }
        if (!event)
            break;
        handle(event.get());
        if (!self.lock())
            return;
    }
    pumping_ = false;
    // A lost server leaves the socket readable for ever.
    if (xcb_connection_has_error(c))
        notifier_->setEnabled(false);
}

void X11EventTap::handle(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        handleKey(key->detail, (event->response_type & 0x7f) == XCB_KEY_PRESS, key->time,
                  kbd::KeyTracker::Path::grabbed, key->state);
        break;
    }
    case XCB_MAPPING_NOTIFY: {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER)
            handleMappingChange();
        break;
    }
    case XCB_GE_GENERIC: {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != xinputOpcode_)
            break;
        if (generic->event_type != XCB_INPUT_RAW_KEY_PRESS && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
            break;
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
        if (raw->detail > 255)
            break;
        handleKey(static_cast<xcb_keycode_t>(raw->detail), generic->event_type == XCB_INPUT_RAW_KEY_PRESS, raw->time,
                  kbd::KeyTracker::Path::raw);
        break;
    }
    default:
        // Errors of requests nobody checks (an ungrab of a key another
        // mapping removed) mean nothing to the tap.
        break;
    }
}

void X11EventTap::handleKey(xcb_keycode_t keycode, bool press, xcb_timestamp_t time, kbd::KeyTracker::Path path,
                            std::uint16_t grabbedState)
{
    // The key set follows every event, delivered or not, so the flags are
    // right whenever delivery resumes.
    const auto out = tracker_.feed(keyMap_, keycode, press, time, path, grabbedState);
    if (!out || !delivering())
        return;
    // The answer cannot change this event's fate any more: the grabs decided
    // it in advance. Keys the recognizer passes during a session were taken
    // by the keyboard grab and cannot be handed back to the application.
    callback_(out->type, out->event);
}

void X11EventTap::handleMappingChange()
{
    // The server also says so each time the master keyboard follows a
    // different slave (a second keyboard, XTEST), mostly with the same
    // layout: only a real change matters.
    kbd::KeyMap fresh = kbd::KeyMap::read(connection_.get());
    if (fresh == keyMap_)
        return;
    keyMap_ = std::move(fresh);
    // Keycodes may have moved: the grabs are on the wrong keys. They are
    // made again in place; delivery goes on, so a release queued behind the
    // change still ends the session, whose keyboard grab does not depend
    // on keycodes. When the new keys are held by another client the tap
    // says so and lets go.
    if (!enabled_)
        return;
    claimTrigger(false);
    if (failure_)
        releaseKeyboard();
}

} // namespace platform::x11
