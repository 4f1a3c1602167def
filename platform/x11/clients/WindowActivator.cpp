// EWMH desktop switches and activation requests, followed until the focus is there or someone else took it.
#include "platform/x11/clients/WindowActivator.h"

#include "platform/Log.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <cstdio>
#include <string>

namespace platform::x11 {

namespace {
// How long a raise counts as the answer to the front-process request that follows it.
constexpr auto kRaiseCoversFrontRequest = std::chrono::seconds(2);
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;
constexpr std::uint32_t kInputHint = 1u << 0;
// Focus on a child of the client counts as the client's (toolkits focus inner windows).
constexpr int kMaxFocusDepth = 6;

std::string hex(xcb_window_t window)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}
} // namespace

WindowActivator::WindowActivator(X11Connection& conn) : conn_(conn)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { onTimer(); });
    conn_.events().addListener([this](const xcb_generic_event_t& e) { onEvent(e); });
}

void WindowActivator::send(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    xcb_send_event(conn_.get(), 0, conn_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

bool WindowActivator::activate(xcb_window_t window, std::int32_t ownerPID)
{
    if (!conn_.ok() || window == XCB_WINDOW_NONE)
        return false;
    // A newer choice replaces whatever an older one was still waiting for.
    finish();
    xcb_connection_t* c = conn_.get();
    const Atoms& atoms = conn_.atoms();
    // The server's time comes back with the answers below, in one round trip.
    conn_.clock().ask();
    auto windowDesktop = xcb_get_property(c, 0, window, atoms.netWmDesktop, XCB_ATOM_CARDINAL, 0, 1);
    auto current = xcb_get_property(c, 0, conn_.root(), atoms.netCurrentDesktop, XCB_ATOM_CARDINAL, 0, 1);
    auto active = xcb_get_property(c, 0, conn_.root(), atoms.netActiveWindow, XCB_ATOM_WINDOW, 0, 1);
    auto hints = xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    conn_.roundTrips().count();
    auto desktopReply = takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, windowDesktop);
    const Property currentDesktop(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, current));
    const Property activeWindow(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, active));
    const Property wmHints(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, hints));
    // Asking about a window that is gone fails. The time asked for is still
    // taken, so that no later request carries it.
    if (!desktopReply) {
        conn_.clock().now();
        return false;
    }
    const Property desktop(std::move(desktopReply));
    const xcb_timestamp_t now = conn_.clock().now();

    target_ = window;
    requests_ = 0;
    confirmedOnce_ = false;
    previouslyActive_ = XCB_WINDOW_NONE;
    activeWindow.first(previouslyActive_);
    // A window that says it never takes input (xclock, xeyes) is only raised.
    const auto h = wmHints.longs();
    const bool takesFocus = !(h.size() >= 2 && (h[0] & kInputHint) && h[1] == 0);
    claim_.begin(window, previouslyActive_, takesFocus);
    lastPID_ = ownerPID;
    lastAt_ = std::chrono::steady_clock::now();

    std::uint32_t shown = 0;
    // Some window managers only mark a window on another desktop as wanting
    // attention: go there first. The window manager then refocuses that
    // desktop on its own; the activation must come after that, with a later
    // time, or the refocus wins.
    if (desktop.first(targetDesktop_, XCB_ATOM_CARDINAL) && targetDesktop_ != kAllDesktops
        && currentDesktop.first(shown, XCB_ATOM_CARDINAL) && targetDesktop_ != shown) {
        claim_.showingWorkspace(lastUsedOn_ ? lastUsedOn_(targetDesktop_) : xcb_window_t{XCB_WINDOW_NONE});
        send(conn_.root(), atoms.netCurrentDesktop, targetDesktop_, now, 0);
        xcb_flush(c);
        stage_ = Stage::awaitingDesktop;
        timer_.start(kDesktopSwitchMs);
        return true;
    }
    requestActivation(now);
    return true;
}

void WindowActivator::requestActivation(xcb_timestamp_t time)
{
    send(target_, conn_.atoms().netActiveWindow, kSourcePager, time, previouslyActive_);
    xcb_flush(conn_.get());
    ++requests_;
    confirmedOnce_ = false;
    stage_ = Stage::confirming;
    timer_.start(kFirstCheckMs);
}

void WindowActivator::onEvent(const xcb_generic_event_t& event)
{
    if (stage_ == Stage::idle || (event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (e.window != conn_.root())
        return;
    if (e.atom == conn_.atoms().netActiveWindow) {
        askSample();
        return;
    }
    if (stage_ != Stage::awaitingDesktop || e.atom != conn_.atoms().netCurrentDesktop || desktopCheckQueued_)
        return;
    // Read outside the event handler: the pump that calls it is not to be re-entered.
    desktopCheckQueued_ = true;
    QTimer::singleShot(0, &timer_, [this] {
        desktopCheckQueued_ = false;
        if (stage_ == Stage::awaitingDesktop)
            checkDesktop(false);
    });
}

void WindowActivator::askSample()
{
    // Asked now, as the change comes, so that a focus that passes through a
    // window on its way elsewhere is still seen there; the answers are
    // taken outside the event handler.
    xcb_connection_t* c = conn_.get();
    samples_.push_back({xcb_get_property(c, 0, conn_.root(), conn_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 0, 1),
                        xcb_get_input_focus(c)});
    xcb_flush(c);
    if (samplesQueued_)
        return;
    samplesQueued_ = true;
    QTimer::singleShot(0, &timer_, [this] {
        samplesQueued_ = false;
        collectSamples();
    });
}

void WindowActivator::collectSamples()
{
    if (samples_.empty())
        return;
    conn_.roundTrips().count();
    while (!samples_.empty() && stage_ != Stage::idle) {
        const PendingSample pending = samples_.front();
        samples_.pop_front();
        const FocusClaim::Holder holder = claim_.see(sampleFrom(pending));
        // The user clicked elsewhere, or another program asked and was
        // given the focus: the choice is theirs now.
        if (claim_.takenByOthers(holder))
            finish();
    }
}

FocusSample WindowActivator::sampleFrom(PendingSample pending)
{
    xcb_connection_t* c = conn_.get();
    const Property active(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, pending.active));
    auto focusReply = takeReply<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus_reply, pending.focus);
    FocusSample sample;
    active.first(sample.active);
    xcb_window_t focus = focusReply ? focusReply->focus : xcb_window_t{XCB_WINDOW_NONE};
    // Focus on a child of the client counts as the client's (toolkits focus inner windows).
    for (int depth = 0; depth < kMaxFocusDepth && focus != XCB_WINDOW_NONE && focus != conn_.root()
         && focus != XCB_INPUT_FOCUS_POINTER_ROOT;
         ++depth) {
        sample.focusPath.push_back(focus);
        if (claim_.knows(focus))
            break;
        conn_.roundTrips().count();
        auto tree = takeReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, focus));
        if (!tree)
            break;
        focus = tree->parent;
    }
    return sample;
}

void WindowActivator::onTimer()
{
    if (stage_ == Stage::awaitingDesktop)
        checkDesktop(true);
    else if (stage_ == Stage::confirming)
        checkFocus();
}

void WindowActivator::checkDesktop(bool timedOut)
{
    xcb_connection_t* c = conn_.get();
    conn_.clock().ask();
    auto current = xcb_get_property(c, 0, conn_.root(), conn_.atoms().netCurrentDesktop, XCB_ATOM_CARDINAL, 0, 1);
    conn_.roundTrips().count();
    const Property currentDesktop(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, current));
    const xcb_timestamp_t now = conn_.clock().now();
    std::uint32_t shown = 0;
    const bool switched = currentDesktop.first(shown, XCB_ATOM_CARDINAL) && shown == targetDesktop_;
    if (!switched && !timedOut)
        return;
    timer_.stop();
    // What the window manager focused on the way counts as its refocus.
    collectSamples();
    if (stage_ == Stage::idle)
        return;
    // A window manager that never reports the switch still gets the request.
    requestActivation(now);
}

void WindowActivator::checkFocus()
{
    // The changes seen since the last check come first, in their order.
    collectSamples();
    if (stage_ == Stage::idle)
        return;
    xcb_connection_t* c = conn_.get();
    const PendingSample now{
        xcb_get_property(c, 0, conn_.root(), conn_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 0, 1),
        xcb_get_input_focus(c)};
    auto exists = xcb_get_window_attributes(c, target_);
    conn_.roundTrips().count();
    const FocusSample sample = sampleFrom(now);
    auto attributes = takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, exists);
    if (!attributes) {
        finish(); // the window went away meanwhile
        return;
    }
    const FocusClaim::Holder holder = claim_.see(sample);
    if (holder == FocusClaim::Holder::target) {
        if (confirmedOnce_) {
            finish();
            return;
        }
        // Right for now; a refocus of the window manager's own may still come.
        confirmedOnce_ = true;
        timer_.start(kSecondCheckMs);
        return;
    }
    if (!claim_.worthAskingAgain(holder)) {
        finish();
        return;
    }
    if (requests_ < kMaxRequests) {
        requestActivation(conn_.clock().now());
        return;
    }
    const xcb_window_t focused = sample.focusPath.empty() ? xcb_window_t{XCB_WINDOW_NONE} : sample.focusPath.front();
    platform::logLine("⚠️ Window " + hex(target_) + " did not get the keyboard focus after "
                      + std::to_string(requests_) + " requests: the window manager left it on " + hex(focused)
                      + " (active window " + hex(sample.active) + ")");
    finish();
}

void WindowActivator::finish()
{
    timer_.stop();
    stage_ = Stage::idle;
    target_ = XCB_WINDOW_NONE;
    // Answers asked for and no longer wanted are dropped as they come.
    for (const PendingSample& p : samples_) {
        xcb_discard_reply(conn_.get(), p.active.sequence);
        xcb_discard_reply(conn_.get(), p.focus.sequence);
    }
    samples_.clear();
}

bool WindowActivator::recentlyActivated(std::int32_t pid) const
{
    return pid > 0 && pid == lastPID_ && std::chrono::steady_clock::now() - lastAt_ < kRaiseCoversFrontRequest;
}

} // namespace platform::x11
