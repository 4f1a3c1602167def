// Whether the X display Quorvex is pointed at can be opened at all, asked
// before Qt opens it (Qt aborts when it cannot).
#pragma once

#include <optional>
#include <string>

namespace platform::x11 {

// None when DISPLAY names an X server that lets us in; otherwise one line
// for the user naming the cause.
std::optional<std::string> displayProblem();

// Whether DISPLAY's server is Xwayland (false when it does not open).
bool displayIsXwayland();

} // namespace platform::x11
