// Asking the shell and dpkg about a package.
#include "tests/e2e/package/Debian.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace debian {

namespace {

// A path that cannot be opened gives an empty string. Reading to the end of the stream, without
// asking for a size first, is what lets this work on /proc files, which report a size of 0.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Empty parts in the middle are kept and a trailing one is dropped: "a,,b," gives "a", "" and "b".
// Empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// "libfoo:amd64 (>= 1.2)" is "libfoo".
std::string bareName(const std::string& item)
{
    // Trimmed first, because in " libbar" the leading space would otherwise be the cut and leave
    // an empty name.
    std::string name = trim(item);
    name = name.substr(0, name.find_first_of(" (:"));
    return name;
}

} // namespace

Result run(const std::string& command)
{
    // mkstemp writes the final name into this array, so it has to be writable, and `pattern` is
    // the real path from then on.
    char pattern[] = "/tmp/quorvex-stderr-XXXXXX";
    const int errFd = mkstemp(pattern);
    close(errFd);
    Result result;
    // popen hands back stdout only, so stderr takes the way through the file. The redirect is
    // tacked on at the end and binds to the last command: in "a; b" it would cover b alone.
    FILE* pipe = popen((command + " 2>" + quote(pattern)).c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, got);
    // Waits for the shell to end, so the stderr file is complete before it is read below.
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1, the same value as when popen
    // failed.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = readFile(pattern);
    unlink(pattern);
    return result;
}

std::string quote(const std::string& text)
{
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos)
        return {};
    // For "  ab\n" first is 2 and the last non-blank is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::string lastLine(const std::string& text)
{
    // Trimming first keeps trailing blank lines from counting: "a\nb\n\n" gives "b".
    const auto lines = split(trim(text), '\n');
    return lines.empty() ? std::string() : lines.back();
}

std::set<std::string> packageNames(const std::string& depends)
{
    // Commas and bars are treated alike: "a | b (>= 2), c" gives a, b and c. Empty items, such as
    // the one before a leading comma, are dropped.
    std::set<std::string> names;
    for (const auto& item : split(depends, ','))
        for (const auto& alternative : split(item, '|'))
            if (auto name = bareName(alternative); !name.empty())
                names.insert(name);
    return names;
}

std::set<std::string> closure(std::set<std::string> packages)
{
    // One read of the whole database: asking package by package takes minutes.
    std::map<std::string, std::string> dependsOf;
    std::map<std::string, std::set<std::string>> providersOf;
    // Single quotes keep the shell from expanding ${...}. The comma stands even when both
    // dependency fields are empty, so a package without any still gives two fields.
    const auto table = run("dpkg-query -W -f='${Package}\\t${Pre-Depends},${Depends}\\t${Provides}\\n'");
    for (const auto& line : split(table.out, '\n')) {
        const auto fields = split(line, '\t');
        if (fields.size() < 2)
            continue;
        // Appended, since a package installed for two architectures has two lines under one name.
        dependsOf[fields[0]] += "," + fields[1];
        if (fields.size() > 2)
            for (const auto& provided : packageNames(fields[2]))
                providersOf[provided].insert(fields[0]);
    }
    std::vector<std::string> todo(packages.begin(), packages.end());
    while (!todo.empty()) {
        const std::string package = todo.back();
        todo.pop_back();
        std::set<std::string> next = packageNames(dependsOf[package]);
        // A virtual package brings whichever installed package provides it.
        const auto& providers = providersOf[package];
        next.insert(providers.begin(), providers.end());
        for (const auto& name : next) {
            // `packages` is both the result and the record of what was seen. A name is queued only
            // when newly inserted, so circular dependencies come to an end.
            if (packages.insert(name).second)
                todo.push_back(name);
        }
    }
    return packages;
}

std::map<std::string, std::set<std::string>> owners(const std::set<std::string>& files)
{
    // With /lib a link to /usr/lib, dpkg may know a file by the other name.
    std::map<std::string, std::string> fileOf;
    for (const auto& file : files) {
        std::set<std::string> names = {file};
        std::error_code error;
        // The link's target counts as a name too. The error_code form leaves a path that does not
        // resolve with its own name instead of throwing.
        if (const auto real = fs::canonical(file, error).string(); !error)
            names.insert(real);
        // Walks a copy, so names added here are not visited in turn. "/usr/lib/x.so" adds
        // "/lib/x.so", and the other way round.
        for (const auto& name : std::set<std::string>(names))
            names.insert(name.starts_with("/usr/") ? name.substr(4) : "/usr" + name);
        for (const auto& name : names)
            fileOf[name] = file;
    }
    std::string command = "dpkg -S";
    for (const auto& [name, file] : fileOf)
        command += " " + quote(name);
    std::map<std::string, std::set<std::string>> packages;
    for (const auto& file : files)
        packages[file];
    // Names dpkg does not know go to stderr; the known ones are "pkg[, pkg]: path".
    for (const auto& line : split(run(command).out, '\n')) {
        // The space and slash tell the end of the owner list from the colon in "libc6:amd64". The
        // path starts two characters on.
        const auto colon = line.find(": /");
        if (colon == std::string::npos || !fileOf.contains(line.substr(colon + 2)))
            continue;
        for (const auto& owner : split(line.substr(0, colon), ','))
            packages[fileOf[line.substr(colon + 2)]].insert(bareName(owner));
    }
    return packages;
}

std::set<std::string> lddPaths(const std::string& binary)
{
    std::set<std::string> paths;
    for (const auto& line : split(run("ldd " + quote(binary)).out, '\n')) {
        // "libxcb.so.1 => /lib/libxcb.so.1 (0x...)" has its path after the arrow; the loader's
        // line has no arrow and starts with the path. The vdso and "=> not found" lines do not
        // start with a slash and are left out.
        const auto arrow = line.find("=> /");
        const auto start = arrow != std::string::npos ? arrow + 3 : line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != '/')
            continue;
        paths.insert(line.substr(start, line.find(" (", start) - start));
    }
    return paths;
}

std::set<std::string> mappedLibraries(pid_t pid)
{
    std::set<std::string> paths;
    for (const auto& line : split(readFile("/proc/" + std::to_string(pid) + "/maps"), '\n')) {
        // The address, permission, offset, device and inode columns hold no slash, so the first
        // one starts the path. Anonymous memory and [heap] have none.
        const auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        // Matches ".so" anywhere, to take in versioned names such as libc.so.6. The kernel adds "
        // (deleted)" when the file is gone from disk, and no owner could be looked up under that
        // name.
        if (path.find(".so") != std::string::npos && !path.ends_with(" (deleted)"))
            paths.insert(path);
    }
    return paths;
}

} // namespace debian
