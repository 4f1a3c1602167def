// Non-owning references that know when their target is gone, for work posted
// to the main queue that must do nothing once its object was destroyed.
#pragma once

#include <memory>

namespace platform {

template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* target, std::weak_ptr<void> alive) : target_(target), alive_(std::move(alive)) {}

    // The target, or null once it has been destroyed.
    T* lock() const { return alive_.expired() ? nullptr : target_; }

private:
    T* target_ = nullptr;
    std::weak_ptr<void> alive_;
};

// Held as a member; dies with its owner, which is what WeakRefs watch.
class Liveness {
public:
    Liveness() = default;
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;

    template <typename T>
    WeakRef<T> weak(T* target) const
    {
        return WeakRef<T>(target, token_);
    }

private:
    std::shared_ptr<char> token_ = std::make_shared<char>();
};

} // namespace platform
