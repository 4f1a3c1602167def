// Reading .desktop files from the XDG data folders and matching them to a window.
#include "platform/xdg/DesktopEntryIndex.h"

#include "platform/xdg/IconName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

namespace platform::xdg {

namespace {

namespace fs = std::filesystem;

// Builds an in-memory index of application menu entries and matches windows against it. read()
// walks the applications folder of each data folder, sorts the files it finds, skips ids already
// seen and passes the rest through readSmallFile() and parseDesktopEntry(). The entries stay in
// order of folder precedence, and find() depends on that because each of its passes takes the
// first hit. The limits here bound the work and memory that foreign files can cost. The two
// environment functions supply folders and locales in the best-first order read() expects.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxFiles = 5000;
constexpr int kMaxDepth = 3;
constexpr std::size_t kMaxNameBytes = 256;

std::string lowered(std::string s)
{
    // Without the cast to unsigned char, bytes above 0x7f could reach tolower as negative values,
    // which is undefined.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    // Lines are split at the newline only, so stripping the carriage return here is what makes
    // files with CRLF endings parse.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The escapes of a desktop file's string values; the line-breaking ones
// become spaces, since a name is shown on one line.
std::string unescaped(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. An unknown escape loses
        // its backslash, so "\;" becomes ";".
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += next == '\\' ? '\\' : (next == 's' || next == 'n' || next == 't' || next == 'r') ? ' ' : next;
    }
    return out;
}

// A small regular file's text; anything else (a FIFO, a device, a huge file) gives none.
std::optional<std::string> readSmallFile(const fs::path& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. Type and size
    // are then checked on the open descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= kMaxFileBytes) {
        std::string buffer(std::size_t(st.st_size), '\0');
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // Cut back to the bytes really read, so a file that shrank after fstat leaves no trailing
        // zero bytes.
        buffer.resize(got);
        text = std::move(buffer);
    }
    ::close(fd);
    return text;
}

// The desktop file id of `file` below `root`: "org.xfce.mousepad", "kde4-kate".
std::string fileId(const fs::path& root, const fs::path& file)
{
    std::string id = file.lexically_relative(root).string();
    // Callers must pass only paths ending in ".desktop", or the subtraction could wrap around.
    // "kde4/kate.desktop" becomes "kde4/kate" here and "kde4-kate" below.
    id.resize(id.size() - std::string(".desktop").size());
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

} // namespace

std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, const std::vector<std::string>& locales,
                                              std::string* startupWMClass)
{
    bool inMainGroup = false;
    std::string type;
    std::string name;
    std::string icon;
    std::string wmClass;
    bool hidden = false;
    // The best localized name so far, by its place in `locales`.
    std::size_t bestLocale = locales.size();
    std::string localizedName;

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Other groups, such as those for actions, have Name and Icon keys of their own, which
            // must not replace the application's.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Type")
            type = value;
        else if (key == "Name")
            name = unescaped(value);
        else if (key == "Icon")
            icon = unescaped(value);
        else if (key == "StartupWMClass")
            wmClass = unescaped(value);
        else if (key == "Hidden")
            hidden = value == "true";
        else if (key.starts_with("Name[") && key.back() == ']') {
            // Five characters go for "Name[" and one for "]": "Name[de_AT]" has 11, so the 5 from
            // index 5 give "de_AT".
            const std::string locale = key.substr(5, key.size() - 6);
            const auto at = std::find(locales.begin(), locales.end(), locale);
            const auto rank = std::size_t(at - locales.begin());
            // With locales "de_AT", "de" the best rank starts at 2. Name[de] has rank 1 and is
            // taken, Name[de_AT] has rank 0 and replaces it, and Name[fr] gets rank 2 and is
            // ignored. File order does not matter.
            if (rank < bestLocale) {
                bestLocale = rank;
                localizedName = unescaped(value);
            }
        }
    }
    if (!localizedName.empty())
        name = localizedName;
    if (type != "Application" || hidden || name.empty())
        return std::nullopt;
    if (name.size() > kMaxNameBytes)
        name.resize(kMaxNameBytes);
    // A theme name only. The XDG rules allow an absolute path here, but that
    // would have us open a file the entry chose; the window's own icon or
    // its class's theme icon stands in.
    if (!isIconName(icon))
        icon.clear();
    if (startupWMClass)
        *startupWMClass = wmClass;
    return DesktopEntry{std::move(name), std::move(icon)};
}

std::vector<std::string> DesktopEntryIndex::environmentDataDirs()
{
    std::vector<std::string> dirs;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The user's own folder goes first, so its files override the system's entries with the same
    // id.
    if (dataHome && *dataHome == '/')
        dirs.emplace_back(dataHome);
    else if (home && *home == '/')
        dirs.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // When no colon is left, end is the list's size and start moves one past it, which ends the
    // loop. Empty items are dropped below.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string dir = list.substr(start, end - start);
        // Relative folders would depend on where Quorvex was started.
        if (!dir.empty() && dir[0] == '/')
            dirs.push_back(dir);
        start = end + 1;
    }
    return dirs;
}

std::vector<std::string> DesktopEntryIndex::environmentLocales()
{
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
    }
    // The loop can also end on a variable that is set but empty, so both cases are tested again.
    if (!value || !*value)
        return {};
    // lang_COUNTRY.ENCODING@MODIFIER, each part but lang optional.
    std::string locale = value;
    std::string modifier;
    if (const auto at = locale.find('@'); at != std::string::npos) {
        // The modifier keeps its "@", so it can be appended as it stands.
        modifier = locale.substr(at);
        locale.resize(at);
    }
    if (const auto dot = locale.find('.'); dot != std::string::npos)
        locale.resize(dot);
    const auto underscore = locale.find('_');
    const std::string lang = locale.substr(0, underscore);
    // These locales ask for untranslated text, so the plain Name is used.
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return {};
    // Most specific first: "de_AT.UTF-8@euro" gives "de_AT@euro", "de_AT", "de@euro", "de".
    std::vector<std::string> out;
    if (underscore != std::string::npos) {
        if (!modifier.empty())
            out.push_back(locale + modifier);
        out.push_back(locale);
    }
    if (!modifier.empty())
        out.push_back(lang + modifier);
    out.push_back(lang);
    return out;
}

DesktopEntryIndex DesktopEntryIndex::read(const std::vector<std::string>& dataDirs,
                                          const std::vector<std::string>& locales)
{
    DesktopEntryIndex index;
    std::unordered_set<std::string> ids;
    std::size_t files = 0;
    for (const std::string& dir : dataDirs) {
        const fs::path root = fs::path(dir) / "applications";
        std::error_code ec;
        if (fs::is_directory(root, ec))
            index.folders_.push_back(root.string());
        // Links to folders are not followed: the walk stays below the folder.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        std::vector<fs::path> found;
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Items directly in the folder have depth 0. Files inside up to three nested folders
            // are found; a folder at depth 3 is listed for watching but not entered.
            if (it.depth() >= kMaxDepth)
                it.disable_recursion_pending();
            const fs::path& path = it->path();
            std::error_code typeError;
            const bool directory = it->is_directory(typeError) && !it->is_symlink(typeError);
            if (directory)
                index.folders_.push_back(path.string());
            else if (path.extension() == ".desktop")
                found.push_back(path);
            // The count covers items of every kind and runs on across all data folders. Passing
            // the limit stops the walk, but the files found so far are still read.
            if (++files > kMaxFiles)
                break;
        }
        // Directory order is unspecified, and two files can share an id: "a/b.desktop" and
        // "a-b.desktop" both give "a-b". Sorting makes the winner the same on each read.
        std::sort(found.begin(), found.end());
        for (const fs::path& path : found) {
            const std::string id = fileId(root, path);
            // The first folder's file with an id wins, hidden or not.
            if (!ids.insert(id).second)
                continue;
            // The id is already taken, so an unreadable or oversized file also masks its namesakes
            // in later folders.
            const auto text = readSmallFile(path);
            if (!text)
                continue;
            std::string wmClass;
            if (auto entry = parseDesktopEntry(*text, locales, &wmClass))
                index.entries_.push_back(Indexed{id, std::move(wmClass), std::move(*entry)});
        }
    }
    return index;
}

std::optional<DesktopEntry> DesktopEntryIndex::find(const AppIdentity& window) const
{
    const std::string lowInstance = lowered(window.instance);
    const std::string lowClass = lowered(window.wmClass);
    auto same = [](const std::string& candidate, const std::string& name) {
        // Many entries have no StartupWMClass; without the empty check they would match a window
        // whose class is empty.
        return !candidate.empty() && candidate == name;
    };
    auto sameIgnoringCase = [](const std::string& candidate, const std::string& lowName) {
        return !candidate.empty() && lowered(candidate) == lowName;
    };
    // The last part of a reverse-domain id ("org.xfce.mousepad") is the program's name.
    auto shortId = [](const std::string& id) {
        const auto dot = id.rfind('.');
        return dot == std::string::npos ? id : id.substr(dot + 1);
    };
    // The pointer leads into entries_, which does not change during the search; the entry is
    // copied on return.
    const auto first = [&](auto&& matches) -> const Indexed* {
        const auto hit = std::find_if(entries_.begin(), entries_.end(), matches);
        return hit == entries_.end() ? nullptr : &*hit;
    };
    const Indexed* hit = nullptr;
    if (!window.appId.empty())
        hit = first([&](const Indexed& e) { return e.id == window.appId; });
    // Each pass runs over all entries before a weaker rule is tried, so an exact class match in
    // the last folder beats an id match in the first.
    for (const auto* name : {&window.wmClass, &window.instance}) {
        if (!hit)
            hit = first([&](const Indexed& e) { return same(e.startupWMClass, *name); });
    }
    for (const auto* low : {&lowClass, &lowInstance}) {
        if (!hit)
            hit = first([&](const Indexed& e) { return sameIgnoringCase(e.startupWMClass, *low); });
    }
    for (const auto* low : {&lowClass, &lowInstance}) {
        if (!hit)
            hit = first([&](const Indexed& e) { return sameIgnoringCase(e.id, *low); });
    }
    for (const auto* low : {&lowClass, &lowInstance}) {
        // This is the loosest rule, so an entry that names a StartupWMClass is left out: the
        // passes above have already found that it does not match.
        if (!hit)
            hit = first([&](const Indexed& e) { return e.startupWMClass.empty() && sameIgnoringCase(shortId(e.id), *low); });
    }
    if (!hit)
        return std::nullopt;
    return hit->entry;
}

} // namespace platform::xdg
