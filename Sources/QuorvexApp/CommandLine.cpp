// The command line: --settings, --next, --previous, --help, --version, and nothing else.
#include "Sources/QuorvexApp/CommandLine.h"

#include <cstdio>

namespace commandline {

// Turns the arguments into one Request and prints the answer to those that need no running
// program. The loop fills the request option by option and returns at the first argument that
// settles the action, carrying along the settings and trigger seen so far; a list that runs out
// leaves the action at Run. The answer function then maps the action to an output stream and an
// exit status.
Request parse(const std::vector<std::string>& arguments)
{
    Request request;
    for (const std::string& argument : arguments) {
        if (argument == "--settings") {
            request.settings = true;
        } else if (argument == "--next") {
            request.trigger = Trigger::next;
        } else if (argument == "--previous") {
            request.trigger = Trigger::previous;
        } else if (argument == "--help" || argument == "-h") {
            // The values go in by position, so they must follow the order of Request's fields:
            // action, settings, error, trigger.
            return {Action::Help, request.settings, {}, request.trigger};
        } else if (argument == "--version") {
            return {Action::Version, request.settings, {}, request.trigger};
        } else {
            // "-x" is an unknown option and "file" an unexpected argument; so is an empty
            // argument, which has no leading dash.
            const char* kind = argument.starts_with('-') ? "unknown option" : "unexpected argument";
            return {Action::Fail, request.settings,
                    "quorvex: " + std::string(kind) + " '" + argument + "' (try 'quorvex --help')", request.trigger};
        }
    }
    return request;
}

Request parse(int argc, char** argv)
{
    std::vector<std::string> arguments;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return parse(arguments);
}

// Written by hand, so an option added to parse needs its line here too.
std::string helpText()
{
    return "Usage: quorvex [--settings]\n"
           "       quorvex --next | --previous\n"
           "       quorvex --help | --version\n"
           "\n"
           "Quorvex is a keyboard window switcher for X11 desktops and wlroots Wayland\n"
           "compositors (sway, Hyprland, labwc, river, wayfire, niri). Hold the modifier\n"
           "(Super unless chosen otherwise in the settings) and press Tab: a strip of\n"
           "live window pictures opens. Tab and Shift+Tab move the highlight, releasing\n"
           "the modifier switches to the chosen window, Escape cancels. Quorvex stays in\n"
           "the background with an icon in the system tray; starting it again while it\n"
           "runs starts no second copy.\n"
           "\n"
           "Options:\n"
           "  --settings  open the settings window, in the running Quorvex if there is one\n"
           "  --next      in the running Quorvex: open the switcher, or move to the next\n"
           "              window (for a compositor's binding of the modifier with Tab)\n"
           "  --previous  the same, moving to the previous window (modifier+Shift+Tab)\n"
           "  -h, --help  show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Settings live in ~/.config/Quorvex/Quorvex.conf ($XDG_CONFIG_HOME/Quorvex/\n"
           "Quorvex.conf when XDG_CONFIG_HOME is set). Starting at login is a switch in\n"
           "the settings window. More in quorvex(1).\n";
}

std::string versionText()
{
    // QUORVEX_VERSION must be a string literal, since the compiler joins it with its neighbours.
    return "quorvex " QUORVEX_VERSION "\n";
}

int answer(const Request& request)
{
    switch (request.action) {
    case Action::Help:
        std::fputs(helpText().c_str(), stdout);
        return 0;
    case Action::Version:
        std::fputs(versionText().c_str(), stdout);
        return 0;
    case Action::Fail:
        // The error carries no newline of its own, unlike the help and version texts.
        std::fprintf(stderr, "%s\n", request.error.c_str());
        return 2;
    // Run prints nothing and gives 0, the same as help, so a caller must look at the action and
    // not at the status to tell them apart.
    case Action::Run:
        break;
    }
    return 0;
}

} // namespace commandline
