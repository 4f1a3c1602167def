// Checking, adding and removing Quorvex's bindings through sway's IPC.
#include "platform/wayland/sway/SwayBindings.h"

#include "platform/wayland/sway/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform::wayland::sway {

namespace {

// The recognizer's flags for Alt, Ctrl and Super.
constexpr std::uint64_t altFlag = 0x80000;
constexpr std::uint64_t ctrlFlag = 0x40000;
constexpr std::uint64_t superFlag = 0x100000;

std::string combinations(const std::string& verb, const std::string& modifier)
{
    return verb + " --no-repeat " + modifier + "+Tab " + std::string(nextCommand) + "; " + verb + " --no-repeat "
        + modifier + "+Shift+Tab " + std::string(previousCommand);
}

std::string unbindings(const std::string& modifier)
{
    return "unbindsym --no-repeat " + modifier + "+Tab; unbindsym --no-repeat " + modifier + "+Shift+Tab";
}

std::string escapeBinding(const std::string& modifier)
{
    return "bindsym --no-repeat " + modifier + "+Escape " + std::string(cancelCommand);
}

std::string escapeUnbinding(const std::string& modifier)
{
    return "unbindsym --no-repeat " + modifier + "+Escape";
}

} // namespace

SwayBindings::SwayBindings(SwayIpc& ipc, IncludeReader includes) : ipc_(ipc), includes_(std::move(includes)) {}

SwayBindings::~SwayBindings()
{
    remove();
}

std::string SwayBindings::modifierName(std::uint64_t flagMask)
{
    switch (flagMask) {
    case superFlag:
        return "Mod4";
    case altFlag:
        return "Mod1";
    case ctrlFlag:
        return "Control";
    default:
        return {};
    }
}

std::optional<TabCombinations> SwayBindings::taken(std::uint64_t flagMask)
{
    const std::string name = modifierName(flagMask);
    if (name.empty())
        return std::nullopt;
    const auto reply = ipc_.call(ipc::getConfig, {}, bound);
    if (!reply)
        return std::nullopt;
    const QJsonValue config = QJsonDocument::fromJson(reply->payload).object().value(QStringLiteral("config"));
    if (!config.isString())
        return std::nullopt;
    const auto bindings = defaultModeBindings(config.toString().toStdString(), includes_);
    const TabCombinations combinations = takenTabCombinations(bindings, modifierBit(name));
    escapeFree_ = !combinations.escape;
    return combinations;
}

bool SwayBindings::add(std::uint64_t flagMask)
{
    const std::string name = modifierName(flagMask);
    if (name.empty())
        return false;
    if (bound_ == name)
        return true;
    remove();
    if (!run(combinations("bindsym", name))) {
        // One of the two may have been taken: leave nothing behind.
        ipc_.call(ipc::runCommand, QByteArray::fromStdString(unbindings(name)), bound);
        return false;
    }
    bound_ = name;
    undoChanged(unbindings(name));
    return true;
}

void SwayBindings::remove()
{
    if (bound_.empty())
        return;
    const std::string name = std::move(bound_);
    bound_.clear();
    std::string commands = unbindings(name);
    if (escapeBound_)
        commands += "; " + escapeUnbinding(name);
    escapeBound_ = false;
    run(commands);
    undoChanged({});
}

void SwayBindings::forget()
{
    bound_.clear();
    escapeBound_ = false;
    undoChanged({});
}

void SwayBindings::holdSession(bool active)
{
    if (bound_.empty() || !escapeFree_ || active == escapeBound_)
        return;
    escapeBound_ = active;
    const std::string command = active ? escapeBinding(bound_) : escapeUnbinding(bound_);
    ipc_.send(ipc::runCommand, QByteArray::fromStdString(command), [](std::optional<IpcMessage>) {});
    undoChanged(active ? unbindings(bound_) + "; " + escapeUnbinding(bound_) : unbindings(bound_));
}

void SwayBindings::undoChanged(const std::string& commands)
{
    if (onUndoChanged)
        onUndoChanged(commands);
}

bool SwayBindings::run(const std::string& commands)
{
    const auto reply = ipc_.call(ipc::runCommand, QByteArray::fromStdString(commands), bound);
    if (!reply)
        return false;
    const QJsonArray results = QJsonDocument::fromJson(reply->payload).array();
    if (results.isEmpty())
        return false;
    for (const QJsonValue& result : results) {
        if (!result.toObject().value(QStringLiteral("success")).toBool(false))
            return false;
    }
    return true;
}

} // namespace platform::wayland::sway
