// Whether asking the compositor again to activate a window would finish the
// user's choice or fight the user over a window they have moved to since.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::wayland {

class ActivationClaim {
public:
    enum class Holder {
        target,  // the window asked for is the activated one
        nothing, // no window is activated
        before,  // the window activated before the request
        other,   // anyone else: the user or another program chose it
    };

    // A new request for `target`; `before` was activated until now.
    void begin(std::uint32_t target, std::optional<std::uint32_t> before);
    // Classifies the activated toplevel (none: none or several) and learns from it.
    Holder see(std::optional<std::uint32_t> activated);
    // The focus went where someone else wanted it: the request is over.
    bool takenByOthers(Holder holder) const;
    // Asking again carries out the request rather than undoing a choice.
    bool worthAskingAgain(Holder holder) const;
    // Whether the target has been the activated one since begin().
    bool reached() const { return reached_; }
    std::uint32_t target() const { return target_; }

private:
    std::uint32_t target_ = 0;
    std::optional<std::uint32_t> before_;
    bool reached_ = false;
};

} // namespace platform::wayland
