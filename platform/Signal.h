// A minimal single-threaded signal: subscribers live as long as their handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Qt's keyword macros would rewrite these member names when Qt is included first.
#pragma push_macro("emit")
#undef emit
#pragma push_macro("slots")
#undef slots

namespace platform {

// Ends a subscription when destroyed or cancelled; movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    bool active() const { return static_cast<bool>(cancel_); }

    void cancel()
    {
        if (auto c = std::exchange(cancel_, nullptr))
            c();
    }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(const Args&...)>;

    [[nodiscard]] Subscription connect(Slot slot)
    {
        const auto id = state_->nextId++;
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        state_->slots.push_back({id, entry});
        std::weak_ptr<State> weak = state_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weak, weakEntry, id] {
            // Marked first: an emission already under way holds its own
            // list and must not call a slot whose owner may be gone.
            if (auto e = weakEntry.lock())
                e->live = false;
            if (auto state = weak.lock())
                std::erase_if(state->slots, [id](const Connected& c) { return c.id == id; });
        });
    }

    // A slot connected during an emission is first called by the next one;
    // a slot cancelled during an emission is not called again, even by it.
    void emit(const Args&... args) const
    {
        auto slots = state_->slots;
        for (const auto& connected : slots) {
            if (connected.entry->live)
                connected.entry->slot(args...);
        }
    }

    bool empty() const { return state_->slots.empty(); }

private:
    struct Entry {
        Slot slot;
        bool live;
    };
    struct Connected {
        std::uint64_t id;
        std::shared_ptr<Entry> entry;
    };
    struct State {
        std::vector<Connected> slots;
        std::uint64_t nextId = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace platform

#pragma pop_macro("slots")
#pragma pop_macro("emit")
