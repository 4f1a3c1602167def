// Hotkey daemons found in a /proc of our making: by their comm, of our user
// only, each once.
#include "platform/x11/keyboard/HotkeyDaemons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::x11::kbd::runningHotkeyDaemons;

class FakeProc {
public:
    FakeProc()
    {
        char pattern[] = "/tmp/quorvex-proc-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~FakeProc() { fs::remove_all(root_); }

    // A process directory with a comm file as the kernel writes it.
    void add(const std::string& entry, const std::string& comm)
    {
        fs::create_directories(root_ / entry);
        std::ofstream(root_ / entry / "comm") << comm << '\n';
    }
    std::string path() const { return root_.string(); }

private:
    fs::path root_;
};

TEST(HotkeyDaemons, TheKnownDaemonsOfOurUserAreNamedOnce)
{
    const struct {
        const char* desktop;
        std::vector<std::pair<std::string, std::string>> processes;
        std::vector<std::string> found;
    } cases[] = {
        {"bspwm with sxhkd", {{"1", "systemd"}, {"410", "bspwm"}, {"411", "sxhkd"}, {"412", "polybar"}}, {"sxhkd"}},
        {"xfwm4 alone", {{"500", "xfwm4"}, {"501", "xfce4-panel"}, {"502", "xfsettingsd"}}, {}},
        {"openbox with xbindkeys", {{"600", "openbox"}, {"601", "xbindkeys"}, {"602", "tint2"}}, {"xbindkeys"}},
        // comm is cut to 15 bytes; two daemons come in the table's order.
        {"LXQt, a second sxhkd",
         {{"700", "lxqt-globalkeys"}, {"701", "sxhkd"}, {"702", "sxhkd"}, {"703", "openbox"}},
         {"sxhkd", "lxqt-globalkeysd"}},
        // Only whole names count, and only numbered entries are processes.
        {"look-alikes", {{"800", "sxhkd-helper"}, {"801", "xbindkeys_show"}, {"self", "sxhkd"}, {"net", "sxhkd"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        FakeProc proc;
        for (const auto& [pid, comm] : c.processes)
            proc.add(pid, comm);
        EXPECT_EQ(runningHotkeyDaemons(proc.path(), getuid()), c.found);
    }
}

TEST(HotkeyDaemons, OtherUsersAndUnreadableEntriesAreLeftOut)
{
    FakeProc proc;
    proc.add("411", "sxhkd");
    // A process gone between the listing and the read has no comm any more.
    fs::create_directories(proc.path() + "/412");
    EXPECT_EQ(runningHotkeyDaemons(proc.path(), getuid()), std::vector<std::string>{"sxhkd"});
    EXPECT_TRUE(runningHotkeyDaemons(proc.path(), getuid() + 1).empty());
    EXPECT_TRUE(runningHotkeyDaemons(proc.path() + "/missing", getuid()).empty());
}

} // namespace
