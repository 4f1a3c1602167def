// The switcher panel's window as an X11 desktop must see it.
#pragma once

#include "platform/PanelWindowHints.h"

#include <xcb/xcb.h>

#include <vector>

namespace platform::x11 {

// Uses Qt's own X connection; does nothing when Qt is not on X11.
class X11PanelWindowHints : public platform::PanelWindowHints {
public:
    void prepare(QWindow& window, double cornerRadius) override;

    // The class a compositor rule can name to blur behind the panel.
    static constexpr const char* windowClass = "Quorvex";
    static constexpr const char* windowInstance = "quorvex-switcher";

private:
    const std::vector<xcb_atom_t>& atoms(xcb_connection_t* conn, xcb_window_t window);

    xcb_connection_t* atomsFor_ = nullptr;
    std::vector<xcb_atom_t> atoms_;
};

} // namespace platform::x11
