// Observable objects: every assignment of a property is announced to the
// object's observers before it is stored (also when the value is unchanged),
// and each property has a stream that replays its current value to a new
// subscriber and then hands it every assigned value.
#pragma once

#include "platform/Signal.h"

#include <utility>

// Qt's keyword macros would rewrite these member names when Qt is included first.
#pragma push_macro("emit")
#undef emit

namespace platform {

class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;

    // Fires before any property of the object takes a new value.
    Signal<>& objectWillChange() { return willChange_; }

private:
    Signal<> willChange_;
};

template <typename T>
class Published {
public:
    Published(ObservableObject& owner, T initial) : owner_(owner), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    // Observers hear of it first and the stream sees the new value while the
    // property still holds the old one; then the value is stored and the
    // did-set observers (view bindings) run.
    void set(T value)
    {
        owner_.objectWillChange().emit();
        stream_.emit(value);
        value_ = std::move(value);
        didSet_.emit(value_);
    }
    Published& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // The current value at once, then every assigned value.
    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> receive)
    {
        auto sub = stream_.connect(receive);
        receive(value_);
        return sub;
    }

    // After each assignment has been stored; no replay. For view bindings.
    [[nodiscard]] Subscription onDidSet(std::function<void(const T&)> receive)
    {
        return didSet_.connect(std::move(receive));
    }

private:
    ObservableObject& owner_;
    T value_;
    Signal<T> stream_;
    Signal<T> didSet_;
};

} // namespace platform

#pragma pop_macro("emit")
