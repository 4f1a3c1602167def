// Reading sway's binding events.
#include "platform/wayland/sway/BindingEvent.h"

#include "platform/wayland/sway/SwayBindings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace platform::wayland::sway {

// Turns raw sway event JSON into decisions by exact string comparison: a binding payload becomes
// one trigger, a workspace payload a yes or no. Neither function keeps state. Unparsable JSON
// yields empty objects and strings, so bad input ends in none or false without a separate error
// path.
BindingTrigger bindingTrigger(const QByteArray& eventPayload)
{
    const QJsonObject event = QJsonDocument::fromJson(eventPayload).object();
    if (event.value(QLatin1String("change")).toString() != QLatin1String("run"))
        return BindingTrigger::none;
    const QJsonObject binding = event.value(QLatin1String("binding")).toObject();
    // An event without input_type counts as a keyboard one; a binding of another type is dropped
    // even when its command matches.
    if (binding.value(QLatin1String("input_type")).toString(QStringLiteral("keyboard")) != QLatin1String("keyboard"))
        return BindingTrigger::none;
    const std::string command = binding.value(QLatin1String("command")).toString().toStdString();
    if (command == nextCommand)
        return BindingTrigger::next;
    if (command == previousCommand)
        return BindingTrigger::previous;
    if (command == cancelCommand)
        return BindingTrigger::cancel;
    return BindingTrigger::none;
}

bool isReload(const QByteArray& workspaceEventPayload)
{
    return QJsonDocument::fromJson(workspaceEventPayload).object().value(QLatin1String("change")).toString()
        == QLatin1String("reload");
}

} // namespace platform::wayland::sway
