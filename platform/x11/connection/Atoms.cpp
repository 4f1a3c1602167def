// Interning of the window services' atoms in one pipelined batch.
#include "platform/x11/connection/Atoms.h"

#include "platform/x11/connection/Xcb.h"

#include <array>
#include <string_view>

namespace platform::x11 {

namespace {

// Fills an Atoms object from one table that ties each field to its X name. intern copies the names
// out in table order, has them resolved as a batch, and stores each result through the field
// pointer at the same index. A further atom therefore needs a field in Atoms and a row in the
// table, and no change to the loops.
struct AtomName {
    // A pointer to member names the field without naming an object, so the table can be constexpr
    // and serve whichever Atoms intern is called on.
    xcb_atom_t Atoms::*member;
    const char* name;
};

// The array's size is deduced from its rows, and intern sizes its name list from it. A field left
// without a row would stay XCB_ATOM_NONE.
constexpr std::array kNames{
    AtomName{&Atoms::utf8String, "UTF8_STRING"},
    AtomName{&Atoms::compoundText, "COMPOUND_TEXT"},
    AtomName{&Atoms::netClientList, "_NET_CLIENT_LIST"},
    AtomName{&Atoms::netClientListStacking, "_NET_CLIENT_LIST_STACKING"},
    AtomName{&Atoms::netCurrentDesktop, "_NET_CURRENT_DESKTOP"},
    AtomName{&Atoms::netActiveWindow, "_NET_ACTIVE_WINDOW"},
    AtomName{&Atoms::netWmName, "_NET_WM_NAME"},
    AtomName{&Atoms::netWmPid, "_NET_WM_PID"},
    AtomName{&Atoms::netWmDesktop, "_NET_WM_DESKTOP"},
    AtomName{&Atoms::netWmState, "_NET_WM_STATE"},
    AtomName{&Atoms::netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
    AtomName{&Atoms::netWmStateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
    AtomName{&Atoms::netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
    AtomName{&Atoms::netWmWindowOpacity, "_NET_WM_WINDOW_OPACITY"},
    AtomName{&Atoms::netWmIcon, "_NET_WM_ICON"},
    AtomName{&Atoms::gtkApplicationId, "_GTK_APPLICATION_ID"},
    AtomName{&Atoms::netWmWindowType, "_NET_WM_WINDOW_TYPE"},
    AtomName{&Atoms::typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
    AtomName{&Atoms::typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
    AtomName{&Atoms::typeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
    AtomName{&Atoms::typeDock, "_NET_WM_WINDOW_TYPE_DOCK"},
    AtomName{&Atoms::typeToolbar, "_NET_WM_WINDOW_TYPE_TOOLBAR"},
    AtomName{&Atoms::typeMenu, "_NET_WM_WINDOW_TYPE_MENU"},
    AtomName{&Atoms::typeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
    AtomName{&Atoms::typeSplash, "_NET_WM_WINDOW_TYPE_SPLASH"},
    AtomName{&Atoms::typeDropdownMenu, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
    AtomName{&Atoms::typePopupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
    AtomName{&Atoms::typeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
    AtomName{&Atoms::typeNotification, "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
    AtomName{&Atoms::typeCombo, "_NET_WM_WINDOW_TYPE_COMBO"},
    AtomName{&Atoms::typeDnd, "_NET_WM_WINDOW_TYPE_DND"},
    AtomName{&Atoms::quorvexTimestamp, "_QUORVEX_TIMESTAMP"},
};

} // namespace

void Atoms::intern(xcb_connection_t* c)
{
    // The views point at string literals, which outlive the call.
    std::array<std::string_view, kNames.size()> names{};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        names[i] = kNames[i].name;
    const std::vector<xcb_atom_t> atoms = internAtoms(c, names);
    // Relies on one atom per name, in the order given: row 0 sent "UTF8_STRING", so atoms[0] goes
    // into utf8String.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        this->*kNames[i].member = atoms[i];
}

} // namespace platform::x11
