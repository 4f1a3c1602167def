// Quorvex's own Tab bindings in sway: whether the combinations are free in
// the user's configuration, adding them for the running session, and
// taking them away again.
#pragma once

#include "platform/wayland/sway/BindingConfig.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::wayland::sway {

class SwayIpc;

// What our bindings run: nothing, but sway reports it in a binding event.
constexpr std::string_view nextCommand = "nop quorvex-next";
constexpr std::string_view previousCommand = "nop quorvex-previous";
constexpr std::string_view cancelCommand = "nop quorvex-cancel";

class SwayBindings {
public:
    // `includes` reads the files the configuration includes.
    SwayBindings(SwayIpc& ipc, IncludeReader includes);
    ~SwayBindings();

    // sway's name for the trigger modifier with this recognizer flag
    // ("Mod4", "Mod1", "Control"); empty for anything else.
    static std::string modifierName(std::uint64_t flagMask);

    // Which of the two combinations the configuration already binds; none
    // when sway did not answer within the bound.
    std::optional<TabCombinations> taken(std::uint64_t flagMask);
    // Binds both combinations for this sway session, but for those the user
    // binds to `quorvex --next` / `--previous` (as taken() last found them);
    // false when sway did not take them. Replaces bindings made earlier for
    // another modifier.
    bool add(std::uint64_t flagMask);
    // Takes away what add() bound. Safe to call at any time.
    void remove();
    // While a session lasts, modifier+Escape is ours too (where the user's
    // configuration leaves it free), so that an Escape typed before the
    // overlay has the keyboard cancels instead of reaching the application.
    // Sent without waiting: this runs on the key path.
    void holdSession(bool active);
    bool added() const { return !bound_.empty(); }
    // sway dropped every runtime binding (its configuration was reloaded):
    // nothing of ours is left to remove.
    void forget();

    // Told the commands that would undo our bindings whenever they change
    // (empty: nothing of ours is bound), for whoever must undo them should
    // we end without doing so.
    std::function<void(const std::string&)> onUndoChanged;

    static constexpr std::chrono::milliseconds bound{500};

private:
    bool run(const std::string& commands);
    void undoChanged(const std::string& commands);

    SwayIpc& ipc_;
    IncludeReader includes_;
    // The modifier name our bindings use while they exist.
    std::string bound_;
    // As the configuration was when taken() last read it.
    bool escapeFree_ = false;
    bool escapeBound_ = false;
    // The combinations of the user's own that run Quorvex's trigger, as the
    // last taken() found them for `usersModifier_`, and as add() left them
    // alone.
    TabCombinations users_;
    std::string usersModifier_;
    TabCombinations boundUsers_;
};

} // namespace platform::wayland::sway
