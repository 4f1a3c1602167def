// The icon-name rule.
#include "platform/xdg/IconName.h"

namespace platform::xdg {

// Accepts a string as an icon theme name only if it is short, not path-like and free of control
// characters.
bool isIconName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxIconNameBytes)
        return false;
    if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    for (const char ch : name) {
        // Without the cast, UTF-8 bytes above 0x7f would count as control characters where char is
        // signed.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return false;
    }
    return true;
}

} // namespace platform::xdg
