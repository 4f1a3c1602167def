// Binding events and the overlay's keys turned into the recognizer's key
// events, and Quorvex's bindings kept in sway while the tap is enabled.
#include "platform/wayland/keys/WaylandEventTap.h"

#include "platform/AttachedTapSource.h"
#include "platform/KeyboardHold.h"
#include "platform/Log.h"
#include "platform/wayland/sway/BindingEvent.h"
#include "platform/wayland/sway/BindingKeeper.h"
#include "platform/wayland/sway/SwayBindings.h"
#include "platform/wayland/sway/SwayIpc.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace platform::wayland {

namespace event = platform::event;
using Cause = platform::TapFailure::Cause;

namespace {

constexpr std::chrono::milliseconds subscribeBound{500};

bool subscribed(const QByteArray& reply)
{
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("success")).toBool(false);
}

platform::TapFailure swaySilent()
{
    return {Cause::compositorSilent, "sway"};
}

} // namespace

std::unique_ptr<WaylandEventTap> WaylandEventTap::create(std::unique_ptr<sway::SwayIpc> ipc,
                                                         sway::IncludeReader includes,
                                                         const platform::TriggerKeys& keys,
                                                         platform::TapCallback callback,
                                                         platform::TapFailure& failure)
{
    if (ipc) {
        const auto reply = ipc->call(sway::ipc::subscribe, R"(["binding","shutdown","workspace"])", subscribeBound);
        if (!reply || !subscribed(reply->payload)) {
            failure = swaySilent();
            return nullptr;
        }
    }
    std::unique_ptr<WaylandEventTap> tap(
        new WaylandEventTap(std::move(ipc), std::move(includes), keys, std::move(callback)));
    if (tap->bindings_) {
        // Taken or not is known before the tap is handed out, as on X11;
        // the bindings themselves wait for setEnabled().
        const auto taken = tap->bindings_->taken(keys.flagMask);
        if (!taken) {
            failure = swaySilent();
            return nullptr;
        }
        if (taken->next || taken->previous) {
            failure = {Cause::combinationTaken, "sway"};
            return nullptr;
        }
    }
    failure = {};
    return tap;
}

WaylandEventTap::WaylandEventTap(std::unique_ptr<sway::SwayIpc> ipc, sway::IncludeReader includes,
                                 platform::TriggerKeys keys, platform::TapCallback callback)
    : ipc_(std::move(ipc)), trigger_(keys), callback_(std::move(callback)), overlayWatch_(std::make_unique<QTimer>()),
      releaseDoubt_(std::make_unique<QTimer>())
{
    releaseDoubt_->setSingleShot(true);
    QObject::connect(releaseDoubt_.get(), &QTimer::timeout, releaseDoubt_.get(), [this] {
        if (sessionActive_)
            believeRelease(doubtedFlags_);
    });
    overlayWatch_->setSingleShot(true);
    overlayWatch_->setInterval(defaultOverlayBound);
    QObject::connect(overlayWatch_.get(), &QTimer::timeout, overlayWatch_.get(), [this] {
        if (!sessionActive_)
            return;
        platform::logLine("[Quorvex] The overlay never got the keyboard \u2013 session cancelled");
        deliver(event::sessionCancelled, {});
    });
    if (!ipc_)
        return;
    bindings_ = std::make_unique<sway::SwayBindings>(*ipc_, std::move(includes));
    auto self = liveness_.weak(this);
    ipc_->onEvent = [self](const sway::IpcMessage& message) {
        if (auto* tap = self.lock())
            tap->onSwayEvent(message);
    };
    ipc_->onLost = [self] {
        if (auto* tap = self.lock())
            tap->onSwayGone();
    };
}

WaylandEventTap::~WaylandEventTap()
{
    overlayWatch_.reset();
    releaseDoubt_.reset();
    // Our bindings must not outlive us: sway keeps runtime bindings until
    // it reloads its configuration.
    bindings_.reset();
    if (sessionActive_)
        platform::keyboardhold::set(false);
}

void WaylandEventTap::keepBindingsWith(std::unique_ptr<sway::BindingKeeper> keeper)
{
    if (!bindings_ || !keeper)
        return;
    keeper_ = std::move(keeper);
    bindings_->onUndoChanged = [keeper = keeper_.get()](const std::string& undo) { keeper->keep(undo); };
}

void WaylandEventTap::setOverlayBound(std::chrono::milliseconds bound)
{
    overlayWatch_->setInterval(bound);
}

void WaylandEventTap::setReleaseDoubt(std::chrono::milliseconds doubt, std::chrono::milliseconds brief)
{
    doubt_ = doubt;
    briefDoubt_ = brief;
}

void WaylandEventTap::setEnabled(bool enabled)
{
    if (enabled) {
        if (enabled_ && !failure_)
            return;
        enabled_ = true;
        claimTrigger();
        return;
    }
    if (!enabled_)
        return;
    enabled_ = false;
    if (bindings_)
        bindings_->remove();
}

std::unique_ptr<platform::TapSource> WaylandEventTap::createSource()
{
    return std::make_unique<platform::AttachedTapSource<WaylandEventTap>>(weak());
}

void WaylandEventTap::setTrigger(const platform::TriggerKeys& keys)
{
    const bool changed = keys.flagMask != trigger_.flagMask;
    trigger_ = keys;
    if (!enabled_ || (!changed && !failure_))
        return;
    claimTrigger();
}

void WaylandEventTap::claimTrigger()
{
    if (!ipc_) {
        setFailure({});
        return;
    }
    if (!bindings_) {
        setFailure(swaySilent());
        return;
    }
    // A session keeps the combination it was opened with; the old bindings
    // go only once the new ones are known to be free.
    const auto taken = bindings_->taken(trigger_.flagMask);
    if (!taken) {
        bindings_->remove();
        setFailure(swaySilent());
        return;
    }
    if (taken->next || taken->previous) {
        bindings_->remove();
        setFailure({Cause::combinationTaken, "sway"});
        return;
    }
    if (!bindings_->add(trigger_.flagMask)) {
        setFailure(swaySilent());
        return;
    }
    setFailure({});
}

void WaylandEventTap::setFailure(platform::TapFailure failure)
{
    if (failure == failure_)
        return;
    failure_ = std::move(failure);
    if (failureHandler_)
        failureHandler_(failure_);
}

void WaylandEventTap::setFailureHandler(std::function<void(const platform::TapFailure&)> handler)
{
    failureHandler_ = std::move(handler);
}

void WaylandEventTap::setSessionActive(bool active)
{
    // A session is judged by the modifier that opened it, whatever the
    // setting says meanwhile.
    if (active && !sessionActive_)
        sessionTrigger_ = trigger_;
    sessionActive_ = active;
    // File work elsewhere waits for the end of the session.
    platform::keyboardhold::set(active);
    if (bindings_)
        bindings_->holdSession(active);
    if (active) {
        overlayWatch_->start();
        return;
    }
    overlayWatch_->stop();
    releaseDoubt_->stop();
    heldElsewhere_ = 0;
    heldDespiteFocus_ = false;
    if (reclaimAfterSession_) {
        reclaimAfterSession_ = false;
        // After the recognizer has finished with the event that ended it.
        auto self = liveness_.weak(this);
        QMetaObject::invokeMethod(
            overlayWatch_.get(),
            [self] {
                auto* tap = self.lock();
                if (tap && tap->enabled_ && !tap->sessionActive_)
                    tap->claimTrigger();
            },
            Qt::QueuedConnection);
    }
}

void WaylandEventTap::deliver(std::uint32_t type, const platform::KeyEvent& event)
{
    if (delivering())
        callback_(type, event);
}

void WaylandEventTap::trigger(bool previous)
{
    if (!delivering())
        return;
    // The compositor matched its binding: the modifier is held, whatever the
    // overlay's focus claimed.
    if (releaseDoubt_->isActive()) {
        releaseDoubt_->stop();
        heldDespiteFocus_ = true;
    }
    auto self = liveness_.weak(this);
    // Outside a session the recognizer has not seen the modifier go down:
    // the compositor kept it to itself.
    if (!sessionActive_) {
        deliver(event::flagsChanged, {trigger_.leftKeyCode, trigger_.flagMask});
        if (!self.lock())
            return;
    }
    const platform::TriggerKeys& held = sessionActive_ ? sessionTrigger_ : trigger_;
    const std::uint64_t flags = held.flagMask | (previous ? event::flagShift : 0);
    deliver(event::keyDown, {event::keyTab, flags});
    if (!self.lock())
        return;
    deliver(event::keyUp, {event::keyTab, flags});
}

void WaylandEventTap::overlayKey(std::uint32_t type, const platform::KeyEvent& event)
{
    // The overlay may still hold the keyboard for a moment after the end;
    // those keys belong to no session.
    if (!sessionActive_)
        return;
    platform::KeyEvent told = event;
    if (releaseDoubt_->isActive() || heldDespiteFocus_) {
        // Someone is still at the gesture: the doubt waits on. Its keys
        // carry the modifier the focus-in denied until the doubt is settled.
        if (type == event::keyDown && releaseDoubt_->isActive())
            releaseDoubt_->start();
        if (type != event::flagsChanged)
            told.flags |= sessionTrigger_.flagMask;
    }
    deliver(type, told);
}

void WaylandEventTap::overlayFocused(std::uint64_t flags)
{
    if (!sessionActive_)
        return;
    overlayWatch_->stop();
    if ((flags & sessionTrigger_.flagMask) == sessionTrigger_.flagMask)
        return;
    // sway reports the keyboard that typed the trigger; elsewhere the claim
    // waits for a sign from the keyboard in use (see defaultReleaseDoubt).
    if (!ipc_) {
        doubtedFlags_ = flags;
        const bool seenHeld = (heldElsewhere_ & sessionTrigger_.flagMask) == sessionTrigger_.flagMask;
        releaseDoubt_->start(seenHeld ? doubt_ : briefDoubt_);
        return;
    }
    believeRelease(flags);
}

void WaylandEventTap::overlayOpening(std::uint64_t heldElsewhere)
{
    heldElsewhere_ = heldElsewhere;
}

void WaylandEventTap::believeRelease(std::uint64_t flags)
{
    releaseDoubt_->stop();
    heldDespiteFocus_ = false;
    // Released before the overlay had the keyboard: its release event went
    // elsewhere, so it is told here (the flick).
    deliver(event::flagsChanged, {sessionTrigger_.leftKeyCode, flags});
}

void WaylandEventTap::overlayModifiers(std::uint64_t flags)
{
    // sway's states are all told as changes already. Elsewhere the change
    // is measured against a focus-in that may have lied, so any later state
    // without the modifier is its release.
    if (!sessionActive_ || ipc_)
        return;
    releaseDoubt_->stop();
    if ((flags & sessionTrigger_.flagMask) != sessionTrigger_.flagMask)
        believeRelease(flags);
    else
        heldDespiteFocus_ = true;
}

void WaylandEventTap::overlayUnfocused()
{
    if (sessionActive_)
        deliver(event::sessionCancelled, {});
}

void WaylandEventTap::onSwayEvent(const sway::IpcMessage& message)
{
    if (message.type == sway::ipc::shutdownEvent) {
        onSwayGone();
        return;
    }
    if (message.type == sway::ipc::workspaceEvent) {
        // A reload drops the bindings made at run time, ours too; the new
        // configuration may also have taken the combination since.
        if (bindings_ && sway::isReload(message.payload)) {
            bindings_->forget();
            // Reading the configuration's includes touches files: not while
            // a session holds the keyboard.
            if (sessionActive_)
                reclaimAfterSession_ = true;
            else if (enabled_)
                claimTrigger();
        }
        return;
    }
    if (message.type != sway::ipc::bindingEvent)
        return;
    switch (sway::bindingTrigger(message.payload)) {
    case sway::BindingTrigger::next:
        trigger(false);
        break;
    case sway::BindingTrigger::previous:
        trigger(true);
        break;
    case sway::BindingTrigger::cancel:
        if (sessionActive_) {
            const std::uint64_t flags = sessionTrigger_.flagMask;
            auto self = liveness_.weak(this);
            deliver(event::keyDown, {event::keyEscape, flags});
            if (self.lock())
                deliver(event::keyUp, {event::keyEscape, flags});
        }
        break;
    case sway::BindingTrigger::none:
        break;
    }
}

void WaylandEventTap::onSwayGone()
{
    auto self = liveness_.weak(this);
    if (sessionActive_)
        deliver(event::sessionCancelled, {});
    if (!self.lock())
        return;
    // Nothing to take away any more; the bindings went with sway.
    bindings_.reset();
    if (enabled_)
        setFailure(swaySilent());
}

} // namespace platform::wayland
