// The applications' menu entries (XDG .desktop files) read into memory: the
// name and icon an application goes by in the desktop's menus, and how a
// window's identifiers find its entry. Reading is file work; finding is not.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::xdg {

struct DesktopEntry {
    std::string name;
    // An icon theme name (see isIconName); never a path.
    std::string icon;
};

// What a window says about the application it belongs to.
struct AppIdentity {
    // The desktop file id the toolkit names (_GTK_APPLICATION_ID, a Wayland app_id).
    std::string appId;
    // WM_CLASS's two parts.
    std::string instance;
    std::string wmClass;
};

class DesktopEntryIndex {
public:
    // No entries.
    DesktopEntryIndex() = default;

    // Reads the "applications" folder of each of `dataDirs` (the most
    // important first). `locales`: the names a localized Name may carry,
    // the best first ("de_AT", "de"). Touches the file system: any thread
    // but never the main one while a session holds the keyboard.
    static DesktopEntryIndex read(const std::vector<std::string>& dataDirs, const std::vector<std::string>& locales);

    // The entry of a window's application, in this order: the entry whose
    // file id is the window's application id; one whose StartupWMClass is the
    // class or the instance (exact, then ignoring case); one whose file id is
    // the class, then the instance; one whose id ends in ".<class>", then
    // ".<instance>" ("org.xfce.mousepad"). Memory only.
    std::optional<DesktopEntry> find(const AppIdentity& window) const;

    // The folders the read walked, for watching them.
    const std::vector<std::string>& folders() const { return folders_; }
    std::size_t size() const { return entries_.size(); }

    // From XDG_DATA_HOME, XDG_DATA_DIRS and the locale environment.
    static std::vector<std::string> environmentDataDirs();
    static std::vector<std::string> environmentLocales();

private:
    struct Indexed {
        std::string id; // file name without ".desktop", folders joined with "-"
        std::string startupWMClass;
        DesktopEntry entry;
    };
    // In the order of precedence; one entry per id.
    std::vector<Indexed> entries_;
    std::vector<std::string> folders_;
};

// One desktop file's text as an entry, or none when it is not a shown
// application's (other type, Hidden, no Name). Read as data: nothing in it
// is run, and an Icon= that is not a theme name is dropped. `startupWMClass`
// gets that key.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, const std::vector<std::string>& locales,
                                              std::string* startupWMClass = nullptr);

} // namespace platform::xdg
