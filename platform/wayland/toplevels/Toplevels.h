// Every toplevel the compositor reports, with an id of our own, its title,
// app_id, states and outputs, and the order the user last used them in.
#pragma once

#include "platform/Signal.h"
#include "platform/xdg/ForeignText.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::wayland {

// The states a compositor may report, as the window list numbers them.
namespace toplevelstate {
constexpr std::uint32_t maximized = 0;
constexpr std::uint32_t minimized = 1;
constexpr std::uint32_t activated = 2;
constexpr std::uint32_t fullscreen = 3;
} // namespace toplevelstate

struct Toplevel {
    std::uint32_t id = 0;
    std::string title;
    std::string appId;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool activated = false;
    // Outputs by the registry name the compositor gave each.
    std::vector<std::uint32_t> outputs;
    // Larger for a later activation; 0 for one not activated since we started.
    std::uint64_t lastUsed = 0;
    // Whether the compositor has described it completely once (its first "done").
    bool complete = false;
};

class Toplevels {
public:
    // The compositor's object for one toplevel; never dereferenced here.
    using Handle = const void*;

    // Longest title or app_id we keep, in characters.
    static constexpr std::size_t kMaxTextChars = xdg::kMaxTextChars;

    // A new toplevel; its id is never given to another one.
    std::uint32_t add(Handle handle);
    // Changes wait for the next done(), as the compositor applies them together.
    void setTitle(Handle handle, std::string_view bytes);
    void setAppId(Handle handle, std::string_view bytes);
    void setStates(Handle handle, std::span<const std::uint32_t> states);
    void enterOutput(Handle handle, std::uint32_t output);
    void leaveOutput(Handle handle, std::uint32_t output);
    void done(Handle handle);
    void closed(Handle handle);
    // Every toplevel is gone with the compositor's list.
    void clear();

    const Toplevel* byId(std::uint32_t id) const;
    Handle handleOf(std::uint32_t id) const;
    std::vector<Handle> handles() const;
    // The one the compositor calls activated; none when it names none or several.
    std::optional<std::uint32_t> activated() const;

    // The complete toplevels, the most recently used first; those not used
    // since we started follow, by `rank` (smaller first; the compositor's own
    // focus order), then in the order they appeared.
    std::vector<const Toplevel*> byUse(const std::function<int(const Toplevel&)>& rank) const;

    // Counts changes that reached a done() or a close.
    std::uint64_t generation() const { return generation_; }

    // Emitted after each change a done() or a close made.
    platform::Signal<> changed;

    // Text from another program as we keep it: valid UTF-8 (each invalid
    // sequence one U+FFFD), at most kMaxTextChars characters.
    static std::string plainText(std::string_view bytes);

private:
    struct Record {
        Toplevel shown;
        Toplevel pending;
        std::uint64_t order = 0;
    };
    Record* find(Handle handle);
    void noteChange();

    std::unordered_map<Handle, Record> records_;
    std::unordered_map<std::uint32_t, Handle> byId_;
    std::uint32_t nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t uses_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace platform::wayland
