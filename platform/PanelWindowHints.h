// What the desktop must be told about the switcher panel's window before it is shown.
#pragma once

class QWindow;

namespace platform {

class PanelWindowHints {
public:
    virtual ~PanelWindowHints() = default;

    // Called once per panel, after the native window exists and before it is
    // first shown: keep it on every desktop and out of every window list, and
    // where nothing composites the screen cut it to its rounded outline, since
    // its transparent corners would otherwise show black.
    virtual void prepare(QWindow& window, double cornerRadius) = 0;
};

} // namespace platform
