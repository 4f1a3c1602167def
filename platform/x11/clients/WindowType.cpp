// Mapping of EWMH window types to kinds and layers.
#include "platform/x11/clients/WindowType.h"

#include <array>
#include <utility>

namespace platform::x11 {

// Reduces a window's list of type atoms to one WindowType, which layerFor turns into a number for
// its place in the stack. The window's list is the outer loop, so its order decides and the
// table's does not: an unknown atom followed by dialog and normal gives dialog.
WindowType windowTypeFrom(std::span<const std::uint32_t> types, const Atoms& atoms)
{
    // Built on each call, since atom values are known only at run time.
    const std::array<std::pair<xcb_atom_t, WindowType>, 14> known{{
        {atoms.typeNormal, WindowType::normal},
        {atoms.typeDialog, WindowType::dialog},
        {atoms.typeDesktop, WindowType::desktop},
        {atoms.typeDock, WindowType::dock},
        {atoms.typeToolbar, WindowType::toolbar},
        {atoms.typeMenu, WindowType::menu},
        {atoms.typeUtility, WindowType::utility},
        {atoms.typeSplash, WindowType::splash},
        {atoms.typeDropdownMenu, WindowType::dropdownMenu},
        {atoms.typePopupMenu, WindowType::popupMenu},
        {atoms.typeTooltip, WindowType::tooltip},
        {atoms.typeNotification, WindowType::notification},
        {atoms.typeCombo, WindowType::combo},
        {atoms.typeDnd, WindowType::dnd},
    }};
    for (std::uint32_t t : types) {
        // An atom that could not be interned is also XCB_ATOM_NONE in the table, so a zero in the
        // list would otherwise match that row.
        if (t == XCB_ATOM_NONE)
            continue;
        for (const auto& [atom, type] : known) {
            if (atom == t)
                return type;
        }
    }
    return WindowType::untyped;
}

std::int32_t layerFor(WindowType type)
{
    // Without a default label, compilers can warn when a new WindowType has no case here.
    switch (type) {
    case WindowType::untyped:
    case WindowType::normal:
    case WindowType::dialog:
        return 0;
    case WindowType::desktop:
        return -2000;
    case WindowType::toolbar:
    case WindowType::utility:
        return 3;
    case WindowType::dock:
        return 20;
    case WindowType::menu:
        return 24;
    case WindowType::dropdownMenu:
    case WindowType::popupMenu:
    case WindowType::combo:
        return 101;
    case WindowType::notification:
        return 102;
    case WindowType::splash:
        return 103;
    case WindowType::tooltip:
    case WindowType::dnd:
        return 104;
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

} // namespace platform::x11
