// The applications' menu entries (XDG .desktop files): the name and icon an
// application goes by in the desktop's menus, found from a window's WM_CLASS.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

struct DesktopEntry {
    std::string name;
    // An icon theme name; never a path.
    std::string icon;
};

class DesktopEntries {
public:
    // `dataDirs`: XDG data folders, the most important first; the
    // "applications" folder in each is read. `locales`: the names a
    // localized Name may carry, the best first ("de_AT", "de").
    DesktopEntries(std::vector<std::string> dataDirs, std::vector<std::string> locales);
    // From XDG_DATA_HOME, XDG_DATA_DIRS and the locale environment.
    DesktopEntries();

    // The entry for a window whose WM_CLASS is `instance` and `wmClass`: one
    // whose StartupWMClass names either, else one whose file name does.
    // Folders that changed since they were read are read again first (looked
    // at no more than once every few seconds).
    std::optional<DesktopEntry> find(const std::string& instance, const std::string& wmClass);

    static std::vector<std::string> environmentDataDirs();
    static std::vector<std::string> environmentLocales();

private:
    struct Indexed {
        std::string id;                 // file name without ".desktop", folders joined with "-"
        std::string startupWMClass;
        DesktopEntry entry;
    };

    void reload();
    bool changedOnDisk() const;
    std::vector<std::int64_t> folderTimes() const;

    std::vector<std::string> dataDirs_;
    std::vector<std::string> locales_;
    // In the order of precedence; one entry per id.
    std::vector<Indexed> entries_;
    std::vector<std::int64_t> times_;
    std::chrono::steady_clock::time_point checkedAt_{};
    std::unordered_map<std::string, std::optional<DesktopEntry>> found_;
};

// One desktop file's text as an entry, or none when it is not a shown
// application's (other type, Hidden, no Name). Read as data: nothing in it
// is run, and no path it names is opened. `startupWMClass` gets that key.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, const std::vector<std::string>& locales,
                                              std::string* startupWMClass = nullptr);

} // namespace platform::x11
