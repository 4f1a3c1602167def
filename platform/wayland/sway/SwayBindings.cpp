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

// The combinations the user binds to `quorvex --next` / `--previous`
// themselves are left out: theirs must be neither replaced nor taken away.
std::string combinations(const std::string& verb, const std::string& modifier, const TabCombinations& users)
{
    std::string commands;
    // With bindsym, Mod4 and no user bindings this gives "bindsym --no-repeat Mod4+Tab nop
    // quorvex-next; " and then the Shift+Tab counterpart. When the user has both, the result is
    // empty.
    if (!users.userNext)
        commands = verb + " --no-repeat " + modifier + "+Tab " + std::string(nextCommand);
    if (!users.userPrevious)
        commands += (commands.empty() ? "" : "; ") + verb + " --no-repeat " + modifier + "+Shift+Tab "
            + std::string(previousCommand);
    return commands;
}

// Mirrors combinations(): the same modifier, flags and user choices must go in, or the undo would
// miss our bindings or hit the user's.
std::string unbindings(const std::string& modifier, const TabCombinations& users)
{
    std::string commands;
    if (!users.userNext)
        commands = "unbindsym --no-repeat " + modifier + "+Tab";
    if (!users.userPrevious)
        commands += (commands.empty() ? "" : "; ") + std::string("unbindsym --no-repeat ") + modifier + "+Shift+Tab";
    return commands;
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

// Removal talks to sway through ipc_ and may call onUndoChanged, so both must still be usable when
// this object is destroyed.
SwayBindings::~SwayBindings()
{
    remove();
}

std::string SwayBindings::modifierName(std::uint64_t flagMask)
{
    // The mask must equal one flag exactly; two flags combined give an empty name.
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

// No value means an unsupported modifier or no usable answer, which differs from a result with
// nothing taken. The cached findings change only on success, so a failed query leaves the earlier
// ones in place.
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
    const TabCombinations taken = takenTabCombinations(bindings, modifierBit(name));
    users_ = taken;
    usersModifier_ = name;
    escapeFree_ = !taken.escape;
    return taken;
}

bool SwayBindings::add(std::uint64_t flagMask)
{
    const std::string name = modifierName(flagMask);
    if (name.empty())
        return false;
    if (bound_ == name)
        return true;
    remove();
    // Findings for another modifier say nothing about this one. Without a matching taken() call
    // before, add() assumes the user has no trigger bindings of their own.
    const TabCombinations users = usersModifier_ == name ? users_ : TabCombinations{};
    const std::string commands = combinations("bindsym", name, users);
    // Empty commands mean the user covers both combinations; nothing is sent, yet the modifier
    // still counts as bound, which lets holdSession() work.
    if (!commands.empty() && !run(commands)) {
        // One of the two may have been taken: leave nothing behind.
        ipc_.call(ipc::runCommand, QByteArray::fromStdString(unbindings(name, users)), bound);
        return false;
    }
    bound_ = name;
    // A copy of its own, so that a later taken() cannot change what remove() will undo.
    boundUsers_ = users;
    undoChanged(unbindings(name, boundUsers_));
    return true;
}

void SwayBindings::remove()
{
    if (bound_.empty())
        return;
    // The name is moved out and the state cleared before sway is asked, so a failed removal is not
    // tried again by the next call.
    const std::string name = std::move(bound_);
    bound_.clear();
    std::string commands = unbindings(name, boundUsers_);
    if (escapeBound_)
        commands += (commands.empty() ? "" : "; ") + escapeUnbinding(name);
    escapeBound_ = false;
    if (!commands.empty())
        run(commands);
    // Withdrawn only after the commands were sent, so the undo text stays in force until then.
    undoChanged({});
}

// Sends nothing to sway, unlike remove(); the findings of taken() are kept.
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
    // Set without knowing the outcome, as the reply is ignored; repeated calls with the same value
    // then send nothing.
    escapeBound_ = active;
    const std::string command = active ? escapeBinding(bound_) : escapeUnbinding(bound_);
    ipc_.send(ipc::runCommand, QByteArray::fromStdString(command), [](std::optional<IpcMessage>) {});
    // Built whole each time, because a new undo text replaces the previous one. If the user has
    // their own next binding on Mod4, an active session gives the unbinding of Mod4+Shift+Tab
    // followed by that of Mod4+Escape.
    std::string undo = unbindings(bound_, boundUsers_);
    if (active)
        undo += (undo.empty() ? "" : "; ") + escapeUnbinding(bound_);
    undoChanged(undo);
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
    // sway answers with one result per command in the string, so a pair of bindings succeeds only
    // if both do. Unparsable or empty replies count as failure.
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
