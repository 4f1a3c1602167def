// A walk over /proc: numeric entries of our user, their comm compared by name.
#include "platform/x11/keyboard/HotkeyDaemons.h"

#include <array>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::x11::kbd {

namespace {

// Walks the numeric entries of a process directory, keeps those owned by one user and marks which
// known names their comm files match. The marks become names only after the walk, so the result
// follows the table's order and a daemon with several processes appears once. A process may end
// between any two steps, so a failed stat or read only skips its entry.
bool isNumber(const char* name)
{
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

// The first line of <dir>/comm, without its newline; empty when unreadable.
std::string commOf(int procFd, const char* pid)
{
    const std::string path = std::string(pid) + "/comm";
    const int fd = openat(procFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::array<char, 64> buffer{};
    const ssize_t got = read(fd, buffer.data(), buffer.size() - 1);
    close(fd);
    if (got <= 0)
        return {};
    std::string comm(buffer.data(), static_cast<std::size_t>(got));
    if (const auto end = comm.find('\n'); end != std::string::npos)
        comm.resize(end);
    return comm;
}

} // namespace

std::vector<std::string> runningHotkeyDaemons(const std::string& procDir, uid_t uid)
{
    constexpr std::size_t count = std::size(knownHotkeyDaemons);
    std::array<bool, count> seen{};
    DIR* dir = opendir(procDir.c_str());
    if (!dir)
        return {};
    // This descriptor belongs to dir and is closed by closedir, so lookups relative to it must
    // come before that call.
    const int procFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!isNumber(entry->d_name))
            continue;
        struct stat info {};
        if (fstatat(procFd, entry->d_name, &info, 0) != 0 || info.st_uid != uid)
            continue;
        const std::string comm = commOf(procFd, entry->d_name);
        for (std::size_t i = 0; i < count; ++i) {
            // Both sides must be the cut form: the 16 bytes of "lxqt-globalkeysd" appear in comm
            // as the 15 of "lxqt-globalkeys".
            if (comm == knownHotkeyDaemons[i].comm)
                seen[i] = true;
        }
    }
    closedir(dir);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        if (seen[i])
            names.emplace_back(knownHotkeyDaemons[i].name);
    }
    return names;
}

std::vector<std::string> runningHotkeyDaemons()
{
    return runningHotkeyDaemons("/proc", getuid());
}

} // namespace platform::x11::kbd
