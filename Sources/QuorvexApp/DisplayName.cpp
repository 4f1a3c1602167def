// One name per X display, whichever way DISPLAY spells it.
#include "Sources/QuorvexApp/DisplayName.h"

#include <cctype>

namespace instance {

namespace {

std::string safeName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        const bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    return name;
}

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

std::string canonicalDisplay(std::string_view display)
{
    const std::string_view whole = display;
    // libxcb's reading: [protocol/]host:display[.screen].
    std::string_view protocol;
    if (const auto slash = display.rfind('/'); slash != std::string_view::npos) {
        protocol = display.substr(0, slash);
        display.remove_prefix(slash + 1);
    }
    const auto colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return safeName(whole);
    std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    if (const auto dot = number.find('.'); dot != std::string_view::npos) {
        if (!allDigits(number.substr(dot + 1)))
            return safeName(whole);
        number = number.substr(0, dot);
    }
    if (!allDigits(number))
        return safeName(whole);
    while (number.size() > 1 && number.front() == '0')
        number.remove_prefix(1);

    // The local socket: no host, the old "unix" host, or the unix protocol.
    const bool local = host.empty() || host == "unix" || protocol == "unix";
    if (local)
        return std::string(number);
    return safeName(host) + "_" + std::string(number);
}

std::string canonicalWaylandDisplay(std::string_view waylandDisplay)
{
    // X displays' names are a number, or a host and a number.
    return "wayland_" + safeName(waylandDisplay);
}

} // namespace instance
