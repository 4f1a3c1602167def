// Reading .desktop files from the XDG data folders and matching them to WM_CLASS.
#include "platform/x11/clients/DesktopEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unordered_set>

namespace platform::x11 {

namespace {

namespace fs = std::filesystem;

// A larger file is skipped whole, not cut to this size.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// Counts every item the walk meets in one reload, folders and other files included, and runs on
// across the data folders.
constexpr std::size_t kMaxFiles = 5000;
// Items directly in the applications folder have depth 0, so a file at a/b/c/x.desktop (depth 3)
// is still found, while a folder at depth 3 is not entered.
constexpr int kMaxDepth = 3;
constexpr std::size_t kMaxNameBytes = 256;
constexpr auto kRecheckEvery = std::chrono::seconds(5);

std::string lowered(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F would be where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    // Stripping the carriage return too lets files with CRLF line ends parse like any others,
    // since the caller splits at the newline only.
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
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        // An escape not listed here loses its backslash and keeps its character: "a\;b" gives
        // "a;b", while "a\sb" gives "a b".
        out += next == '\\' ? '\\' : (next == 's' || next == 'n' || next == 't' || next == 'r') ? ' ' : next;
    }
    return out;
}

// A small regular file's text; anything else (a FIFO, a device, a huge file) gives none.
std::optional<std::string> readSmallFile(const fs::path& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
    // keeps a terminal device from becoming the controlling one. What kind of file it is can then
    // be checked on the open descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    // Asking the descriptor rather than the path means the type and size belong to the very file
    // read below, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= kMaxFileBytes) {
        std::string buffer(std::size_t(st.st_size), '\0');
        std::size_t got = 0;
        // One read may return less than was asked for, so it repeats until the size from fstat is
        // reached; if the file ends sooner, the buffer is cut to what came.
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        buffer.resize(got);
        text = std::move(buffer);
    }
    ::close(fd);
    return text;
}

// In nanoseconds, or -1 when the path cannot be examined. A missing folder thus has a value of its
// own, and its later creation shows up as a change.
std::int64_t modificationTime(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The desktop file id of `file` below `root`: "org.xfce.mousepad", "kde4-kate".
std::string fileId(const fs::path& root, const fs::path& file)
{
    std::string id = file.lexically_relative(root).string();
    // Needs a name ending in ".desktop", which reload checks before it collects a path. For
    // example, "kde4/kate.desktop" is cut to "kde4/kate", and the slash then becomes a dash.
    id.resize(id.size() - std::string(".desktop").size());
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

} // namespace

// Gives an entry only for a visible application with a name; keys not handled below are ignored.
// startupWMClass may be null, and is written only when an entry is returned.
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
            // Other groups, such as those for an application's extra actions, have Name and Icon
            // keys of their own, which must not replace the main ones.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        // Split at the first equals sign only, so a value may contain more of them.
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
            // Drops the five characters of "Name[" and the closing bracket: "Name[de]" has 8
            // characters, so 2 are taken from position 5, giving "de".
            const std::string locale = key.substr(5, key.size() - 6);
            const auto at = std::find(locales.begin(), locales.end(), locale);
            const auto rank = std::size_t(at - locales.begin());
            // A locale not in the list ranks as locales.size(), which is never below bestLocale,
            // so it is ignored. With locales de_DE and de, Name[de] is taken at rank 1 and a later
            // Name[de_DE] replaces it at rank 0; in the opposite order the first one stays.
            if (rank < bestLocale) {
                bestLocale = rank;
                localizedName = unescaped(value);
            }
        }
    }
    // Applied after the whole text is read, so it does not matter whether the plain Name comes
    // before or after the localized ones.
    if (!localizedName.empty())
        name = localizedName;
    if (type != "Application" || hidden || name.empty())
        return std::nullopt;
    if (name.size() > kMaxNameBytes)
        name.resize(kMaxNameBytes);
    // A theme name only: a path would have us open a file the entry chose.
    if (icon.find('/') != std::string::npos)
        icon.clear();
    if (startupWMClass)
        *startupWMClass = wmClass;
    return DesktopEntry{std::move(name), std::move(icon)};
}

DesktopEntries::DesktopEntries(std::vector<std::string> dataDirs, std::vector<std::string> locales)
    : dataDirs_(std::move(dataDirs)), locales_(std::move(locales))
{
    reload();
}

DesktopEntries::DesktopEntries() : DesktopEntries(environmentDataDirs(), environmentLocales()) {}

// The order is precedence: the user's own folder comes first, because reload keeps the first file
// it meets with a given id.
std::vector<std::string> DesktopEntries::environmentDataDirs()
{
    std::vector<std::string> dirs;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME counts as unset, and the folder below HOME is used instead.
    if (dataHome && *dataHome == '/')
        dirs.emplace_back(dataHome);
    else if (home && *home == '/')
        dirs.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // The loop also runs with start at the end of the list, where a trailing colon leaves an empty
    // piece that is skipped; start then moves past the end and the loop stops.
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

// The names to look for in Name[...] keys, most specific first. An empty list leaves
// parseDesktopEntry with the plain Name.
std::vector<std::string> DesktopEntries::environmentLocales()
{
    const char* value = nullptr;
    // The first variable that is set and not empty decides alone; the later ones are not
    // consulted.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
    }
    if (!value || !*value)
        return {};
    // lang_COUNTRY.ENCODING@MODIFIER, each part but lang optional.
    std::string locale = value;
    std::string modifier;
    // The modifier is cut off before the encoding because it stands after it: in
    // "sr_RS.UTF-8@latin", cutting at the dot first would lose "@latin". It keeps its @ sign, so
    // it can be appended as it is.
    if (const auto at = locale.find('@'); at != std::string::npos) {
        modifier = locale.substr(at);
        locale.resize(at);
    }
    if (const auto dot = locale.find('.'); dot != std::string::npos)
        locale.resize(dot);
    const auto underscore = locale.find('_');
    const std::string lang = locale.substr(0, underscore);
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return {};
    // For "sr_RS.UTF-8@latin" the list becomes sr_RS@latin, sr_RS, sr@latin, sr.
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

// One time for each data folder, in the order of dataDirs_, so that two results can be compared
// directly. A folder's time moves when an entry directly in it is added, removed or renamed.
std::vector<std::int64_t> DesktopEntries::folderTimes() const
{
    std::vector<std::int64_t> times;
    for (const std::string& dir : dataDirs_)
        times.push_back(modificationTime(fs::path(dir) / "applications"));
    return times;
}

bool DesktopEntries::changedOnDisk() const
{
    return folderTimes() != times_;
}

void DesktopEntries::reload()
{
    entries_.clear();
    // Remembered answers, misses included, came from the old entries and must go with them.
    found_.clear();
    // Taken before the walk: a folder that changes while it is being read then differs from the
    // stored time at the next check and is read again.
    times_ = folderTimes();
    checkedAt_ = std::chrono::steady_clock::now();
    std::unordered_set<std::string> ids;
    std::size_t files = 0;
    for (const std::string& dir : dataDirs_) {
        const fs::path root = fs::path(dir) / "applications";
        // With an error code, a folder that does not exist yields no files instead of throwing.
        std::error_code ec;
        // Links to folders are not followed: the walk stays below the folder.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        std::vector<fs::path> found;
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it.depth() >= kMaxDepth)
                it.disable_recursion_pending();
            const fs::path& path = it->path();
            if (path.extension() == ".desktop" && !it->is_directory(ec))
                found.push_back(path);
            if (++files > kMaxFiles)
                break;
        }
        // The file system lists files in no fixed order. Sorting makes the result repeatable, both
        // where two files share an id ("a-b.desktop" and "a/b.desktop") and where find takes the
        // first of several matches.
        std::sort(found.begin(), found.end());
        for (const fs::path& path : found) {
            const std::string id = fileId(root, path);
            // The first folder's file with an id wins, hidden or not.
            if (!ids.insert(id).second)
                continue;
            const auto text = readSmallFile(path);
            // The id is already taken at this point, so an unreadable file still hides those with
            // the same id in later folders, as does one that parses to no entry.
            if (!text)
                continue;
            std::string wmClass;
            if (auto entry = parseDesktopEntry(*text, locales_, &wmClass))
                entries_.push_back(Indexed{id, std::move(wmClass), std::move(*entry)});
        }
    }
}

// Answers from the cache when it can, otherwise tries the entries from the strictest match to the
// loosest. Nothing is returned when no entry matches or both names are empty.
std::optional<DesktopEntry> DesktopEntries::find(const std::string& instance, const std::string& wmClass)
{
    if (instance.empty() && wmClass.empty())
        return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    // Comes before the cache lookup, since a reload empties the cache. The time is renewed even
    // when nothing changed, so the folders are examined at most once per interval.
    if (now - checkedAt_ >= kRecheckEvery) {
        checkedAt_ = now;
        if (changedOnDisk())
            reload();
    }
    // The line break keeps different pairs apart: "ab" with "c" and "a" with "bc" would otherwise
    // share a key.
    const std::string key = instance + '\n' + wmClass;
    if (auto cached = found_.find(key); cached != found_.end())
        return cached->second;

    const std::string lowInstance = lowered(instance);
    const std::string lowClass = lowered(wmClass);
    auto names = [&](const std::string& candidate, bool ignoreCase) {
        // Without this, an entry with no StartupWMClass would match a window whose class or
        // instance is empty.
        if (candidate.empty())
            return false;
        if (!ignoreCase)
            return candidate == wmClass || candidate == instance;
        const std::string low = lowered(candidate);
        return low == lowClass || low == lowInstance;
    };
    // The last part of a reverse-domain id ("org.xfce.mousepad") is the program's name.
    auto shortId = [](const std::string& id) {
        const auto dot = id.rfind('.');
        return dot == std::string::npos ? id : id.substr(dot + 1);
    };
    // Each pass goes over all entries before the next begins, so an exact StartupWMClass in a late
    // folder beats a looser match in an early one. The last pass lets class "Mousepad" find
    // "org.xfce.mousepad", but only if that entry names no StartupWMClass, as one that does has
    // said which windows are its own.
    const std::function<bool(const Indexed&)> passes[] = {
        [&](const Indexed& e) { return names(e.startupWMClass, false); },
        [&](const Indexed& e) { return names(e.startupWMClass, true); },
        [&](const Indexed& e) { return names(e.id, true); },
        [&](const Indexed& e) { return e.startupWMClass.empty() && names(shortId(e.id), true); },
    };
    std::optional<DesktopEntry> result;
    for (const auto& pass : passes) {
        const auto hit = std::find_if(entries_.begin(), entries_.end(), pass);
        if (hit != entries_.end()) {
            result = hit->entry;
            break;
        }
    }
    // A miss is stored too, so a window without an entry does not cost a full search each time; it
    // is tried anew after a reload.
    found_.emplace(key, result);
    return result;
}

} // namespace platform::x11
