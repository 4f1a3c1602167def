// Which of Quorvex's bindings a sway binding event reports, if any.
#pragma once

#include <QByteArray>

namespace platform::wayland::sway {

enum class BindingTrigger { none, next, previous, cancel };

// Only a binding that ran exactly one of our commands counts: the user's
// own bindings and anything malformed are none.
BindingTrigger bindingTrigger(const QByteArray& eventPayload);

// Whether a workspace event says sway reloaded its configuration.
bool isReload(const QByteArray& workspaceEventPayload);

} // namespace platform::wayland::sway
