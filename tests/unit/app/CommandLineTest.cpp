// The command line: which request each argument list makes, and the texts it prints.
#include "Sources/QuorvexApp/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using commandline::Action;
using commandline::Trigger;

namespace {

// Checks how argument lists turn into a request, what the help and version texts contain, and what
// answering a request prints and returns. A table pairs each list with the whole request expected
// from it, and one loop runs the rows through the parser. The remaining tests cover the argc and
// argv form, the layout of the help text, and the split between standard output and standard
// error.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Action action;
    // Stays true when a later argument decides the action: --settings then -x fails with settings
    // still set.
    bool settings;
    std::string error;
    Trigger trigger = Trigger::none;
};

// Arguments count from left to right up to the first one that settles the action. So --version
// before --bogus gives the version, while --bogus before --help gives the error; --settings and
// the triggers only leave a mark and let the reading go on.
const Case cases[] = {
    {"nothing runs", {}, Action::Run, false, ""},
    {"settings runs with the window", {"--settings"}, Action::Run, true, ""},
    {"settings twice is still one request", {"--settings", "--settings"}, Action::Run, true, ""},
    {"help", {"--help"}, Action::Help, false, ""},
    {"short help", {"-h"}, Action::Help, false, ""},
    {"version", {"--version"}, Action::Version, false, ""},
    {"help wins over settings", {"--settings", "--help"}, Action::Help, true, ""},
    {"the first answer decides", {"--version", "--bogus"}, Action::Version, false, ""},
    {"unknown long option", {"--bogus"}, Action::Fail, false,
     "quorvex: unknown option '--bogus' (try 'quorvex --help')"},
    {"a mistake stops settings from starting", {"--settings", "-x"}, Action::Fail, true,
     "quorvex: unknown option '-x' (try 'quorvex --help')"},
    {"a mistake before help is reported", {"--bogus", "--help"}, Action::Fail, false,
     "quorvex: unknown option '--bogus' (try 'quorvex --help')"},
    {"settings takes no value", {"--settings=yes"}, Action::Fail, false,
     "quorvex: unknown option '--settings=yes' (try 'quorvex --help')"},
    {"no positional arguments", {"file.txt"}, Action::Fail, false,
     "quorvex: unexpected argument 'file.txt' (try 'quorvex --help')"},
    {"an empty argument is a mistake", {""}, Action::Fail, false,
     "quorvex: unexpected argument '' (try 'quorvex --help')"},
    {"next", {"--next"}, Action::Run, false, "", Trigger::next},
    {"previous", {"--previous"}, Action::Run, false, "", Trigger::previous},
    {"the last trigger given wins", {"--next", "--previous"}, Action::Run, false, "", Trigger::previous},
    {"help wins over a trigger", {"--next", "--help"}, Action::Help, false, "", Trigger::next},
    {"a trigger takes no value", {"--next=2"}, Action::Fail, false,
     "quorvex: unknown option '--next=2' (try 'quorvex --help')"},
};

} // namespace

TEST(CommandLine, EachArgumentListMakesItsRequest)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = commandline::parse(c.arguments);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.settings, c.settings);
        EXPECT_EQ(request.error, c.error);
        EXPECT_EQ(request.trigger, c.trigger);
        EXPECT_EQ(request.error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, ArgvSkipsTheProgramName)
{
    // Arrays rather than literals, since argv holds pointers to writable char.
    char program[] = "/usr/bin/quorvex";
    char settings[] = "--settings";
    char* argv[] = {program, settings, nullptr};
    const auto request = commandline::parse(2, argv);
    EXPECT_EQ(request.action, Action::Run);
    EXPECT_TRUE(request.settings);
}

TEST(CommandLine, TextsNameTheOptionsTheSettingsFileAndTheVersion)
{
    const std::string help = commandline::helpText();
    for (const char* needed : {"Usage: quorvex", "--settings", "--next", "--previous", "--help", "--version", "Super", "Tab",
                               "~/.config/Quorvex/Quorvex.conf", "quorvex(1)"})
        EXPECT_NE(help.find(needed), std::string::npos) << needed;
    // Walks the text line by line and relies on it ending in a newline. For two lines of two
    // letters the ends found are 2 and 5, each line measures 2, and start reaches 6, the size,
    // which stops the loop.
    for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
        end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    }
    EXPECT_EQ(commandline::versionText(), "quorvex " QUORVEX_VERSION "\n");
}

TEST(CommandLine, AnswerGivesTheExitStatus)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(commandline::answer({Action::Help, false, {}}), 0);
    EXPECT_EQ(commandline::answer({Action::Version, false, {}}), 0);
    EXPECT_EQ(commandline::answer({Action::Fail, false, "quorvex: unknown option '-x'"}), 2);
    // Help and version were answered in this order, and the failure must add nothing here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), commandline::helpText() + commandline::versionText());
    // The newline is not part of the error handed in; answer() adds it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "quorvex: unknown option '-x'\n");
}
