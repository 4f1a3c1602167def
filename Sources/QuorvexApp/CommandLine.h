// What the command line asks for, decided before any display is opened.
#pragma once

#include <string>
#include <vector>

namespace commandline {

enum class Action { Run, Help, Version, Fail };

// A compositor binding's trigger, for the running Quorvex only: the first
// opens the switcher as Tab with the modifier would, later ones move on.
enum class Trigger { none, next, previous };

struct Request {
    Action action = Action::Run;
    // Open the settings window (the running instance's, if there is one).
    bool settings = false;
    // The one-line complaint for Action::Fail.
    std::string error;
    // --next or --previous (the last one given wins); never starts Quorvex.
    Trigger trigger = Trigger::none;
};

// Options are read in order; the first of --help, --version or an unknown
// argument decides, so nothing after it can start the program.
Request parse(const std::vector<std::string>& arguments);
Request parse(int argc, char** argv);

std::string helpText();
std::string versionText();

// Prints the answer to a request that is not Run and gives the exit status:
// 0 for --help and --version, 2 for a mistake.
int answer(const Request& request);

} // namespace commandline
