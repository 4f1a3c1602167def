// Asking the shell and dpkg about a package: commands with their output,
// the packages a Depends line brings, who owns a file, what a program loads.
#pragma once

#include <map>
#include <set>
#include <string>
#include <sys/types.h>

namespace debian {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `command` with sh -c, stdout and stderr kept apart.
Result run(const std::string& command);
std::string quote(const std::string& text);
std::string trim(const std::string& text);
std::string lastLine(const std::string& text);

// The package names of a Depends field, every alternative included, no
// versions or architectures.
std::set<std::string> packageNames(const std::string& depends);
// `packages` with all that they depend on, as installed on this machine.
std::set<std::string> closure(std::set<std::string> packages);
// For each file, the installed packages that hold it under any of its
// /usr-merged names; an empty set for a file no package holds.
std::map<std::string, std::set<std::string>> owners(const std::set<std::string>& files);

// Shared objects `ldd` resolves for a binary.
std::set<std::string> lddPaths(const std::string& binary);
// Shared objects mapped into a running process.
std::set<std::string> mappedLibraries(pid_t pid);

} // namespace debian
