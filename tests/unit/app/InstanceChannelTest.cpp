// The channel of the one instance: display names that are one display, the
// private directory another user cannot plant in, the lock that tells a
// live instance from a dead one's leftovers, and clean-up of only our own.
#include "Sources/QuorvexApp/DisplayName.h"
#include "Sources/QuorvexApp/InstanceChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using instance::InstanceChannel;
using namespace std::chrono_literals;

namespace {

// Exercises the claim that lets one instance per display run, and the way a second one reaches it.
// Channels made on the same directory and name compete for one lock: the first becomes owner and
// has a socket, later ones find it running and may forward a message to it. Apart from the display
// names, the tests share a fixture with a fresh temporary directory, where they plant files,
// links, sockets or another user's process and then look at the claim, the reply or what is left
// on disk. The last ones check which directories count as private and which one the environment
// leads to.
constexpr uid_t otherUser = 65534; // nobody

TEST(DisplayName, EverySpellingOfOneDisplayIsOneName)
{
    struct Case {
        const char* display;
        const char* name;
    };
    // What stands before a slash, leading zeros and the screen number go, and a local spelling
    // keeps just the number. Another host stays, with characters such as brackets and colons
    // replaced by underscores: [::1]:3 gives ___1__3. From ../x:1 comes x_1, so the dots and the
    // slash do not get into a file name.
    const Case cases[] = {
        {":0", "0"},           {":0.0", "0"},         {":0.1", "0"},      {"unix:0", "0"},
        {"unix:0.0", "0"},     {"unix/:0", "0"},      {"unix/myhost:0", "0"},
        {"host/unix:0", "0"},  {":00", "0"},          {":12", "12"},      {":12.3", "12"},
        {"otherhost:10", "otherhost_10"},             {"otherhost:10.0", "otherhost_10"},
        {"tcp/otherhost:10", "otherhost_10"},         {"localhost:10.0", "localhost_10"},
        {"[::1]:3", "___1__3"},                       {"no display", "no_display"},
        {"../x:1", "x_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instance::canonicalDisplay(c.display), c.name) << c.display;
}

class Channel : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/quorvex-channel-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    static bool exists(const std::string& path)
    {
        struct stat st {};
        // lstat() does not follow links, so a dangling link still counts as there.
        return lstat(path.c_str(), &st) == 0;
    }

    static void needRoot()
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "planting another user's files needs root";
    }

    std::string dir;
};

TEST_F(Channel, TheLockTellsALiveInstanceAndNothingIsLeftAfterIt)
{
    InstanceChannel first(dir, "7");
    ASSERT_EQ(first.claim(), InstanceChannel::Claim::owner) << first.error();
    EXPECT_TRUE(exists(first.socketPath()));

    // Both channels belong to this one process, so the lock has to conflict between two channels
    // and not just between two processes.
    InstanceChannel second(dir, "7");
    EXPECT_EQ(second.claim(), InstanceChannel::Claim::running);
    InstanceChannel otherDisplay(dir, "8");
    EXPECT_EQ(otherDisplay.claim(), InstanceChannel::Claim::owner) << "another display has an instance of its own";

    first.release();
    EXPECT_FALSE(exists(first.socketPath()));
    EXPECT_FALSE(exists(first.lockPath()));
    InstanceChannel third(dir, "7");
    EXPECT_EQ(third.claim(), InstanceChannel::Claim::owner) << third.error();
}

// The first instance holds the lock but answers nothing (stopped, hung):
// reported, and its socket stays where it is.
TEST_F(Channel, AnInstanceThatDoesNotAnswerIsReportedAndKeepsItsSocket)
{
    InstanceChannel first(dir, "3");
    ASSERT_EQ(first.claim(), InstanceChannel::Claim::owner) << first.error();
    struct stat before {};
    ASSERT_EQ(lstat(first.socketPath().c_str(), &before), 0);

    InstanceChannel second(dir, "3");
    ASSERT_EQ(second.claim(), InstanceChannel::Claim::running);
    pid_t pid = 0;
    // Nothing in this test serves the first channel's socket, so the wait is expected to run out
    // after 300 ms.
    EXPECT_EQ(second.forward("ping", 300ms, pid), InstanceChannel::Reply::noAnswer);
    // The pid is filled in even without a reply, and names the holder, which is this process.
    EXPECT_EQ(pid, getpid());

    struct stat after {};
    ASSERT_EQ(lstat(first.socketPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Whatever a dead instance (or anyone) left under the names is replaced once
// the lock is free.
TEST_F(Channel, LeftoversUnderTheNamesAreReplacedWhenTheLockIsFree)
{
    struct Plant {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Plant plants[] = {
        {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }},
        {"a link", [](const std::string& p) { ASSERT_EQ(symlink("/nonexistent", p.c_str()), 0); }},
        {"a dead socket",
         [](const std::string& p) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a {};
             a.sun_family = AF_UNIX;
             std::snprintf(a.sun_path, sizeof(a.sun_path), "%s", p.c_str());
             // bind() creates the file and close() leaves it behind, so the name stays with nobody
             // listening, as after a crash.
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
             close(fd);
         }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        for (const char* suffix : {".socket", ".lock"}) {
            const std::string path = dir + "/quorvex-5" + suffix;
            plant.make(path);
            // Giving a file away needs root. lchown() changes the link itself, whose target does
            // not exist.
            if (geteuid() == 0)
                lchown(path.c_str(), otherUser, otherUser);
            InstanceChannel channel(dir, "5");
            EXPECT_EQ(channel.claim(), InstanceChannel::Claim::owner) << suffix << ": " << channel.error();
            channel.release();
            EXPECT_FALSE(exists(path)) << suffix;
        }
    }
}

// The holder of the lock is ours, but what answers under the socket's name
// is another user's program: nothing is handed to it.
TEST_F(Channel, ASocketAnsweredByAnotherUserIsNotOurInstance)
{
    needRoot();
    InstanceChannel first(dir, "2");
    ASSERT_EQ(first.claim(), InstanceChannel::Claim::owner);
    // Frees the socket's name for the impostor while the first channel goes on holding the lock,
    // so the claim below still says running.
    ASSERT_EQ(unlink(first.socketPath().c_str()), 0);
    // mkdtemp() made the directory closed to others, and the child must create a socket in it
    // after giving up root.
    chmod(dir.c_str(), 0777);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(otherUser) != 0 || setuid(otherUser) != 0)
            _exit(1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof(a.sun_path), "%s", first.socketPath().c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 4) != 0)
            _exit(1);
        [[maybe_unused]] auto told = write(ready[1], "r", 1);
        while (true) {
            const int client = accept(fd, nullptr, nullptr);
            [[maybe_unused]] auto answered = write(client, "ok\n", 3);
            close(client);
        }
    }
    // With the parent's copy of the write end closed, read() returns 0 if the child exits early,
    // instead of waiting for ever.
    close(ready[1]);
    char byte = 0;
    const bool listening = read(ready[0], &byte, 1) == 1;
    close(ready[0]);

    InstanceChannel second(dir, "2");
    EXPECT_EQ(second.claim(), InstanceChannel::Claim::running);
    pid_t pid = 0;
    const auto reply = second.forward("settings", 1s, pid);
    // The child loops until killed, so it is ended and reaped before the assertion below that
    // could leave the test.
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    ASSERT_TRUE(listening);
    EXPECT_EQ(reply, InstanceChannel::Reply::notOurs);
}

TEST_F(Channel, AnInstanceRemovesOnlyItsOwnSocket)
{
    InstanceChannel first(dir, "4");
    ASSERT_EQ(first.claim(), InstanceChannel::Claim::owner);
    ASSERT_EQ(unlink(first.socketPath().c_str()), 0);
    // A new file under the old name: release() must notice that it is not the socket it made.
    std::ofstream(first.socketPath()) << "someone else's";
    first.release();
    EXPECT_TRUE(exists(first.socketPath()));
}

TEST_F(Channel, AFailedListenIsAnErrorWithItsCause)
{
    InstanceChannel blocked(dir, "6");
    // A directory with a file inside can be removed by neither unlink() nor rmdir(), so the
    // socket's name cannot be freed.
    ASSERT_TRUE(fs::create_directory(blocked.socketPath()));
    std::ofstream(blocked.socketPath() + "/inside") << "x";
    EXPECT_EQ(blocked.claim(), InstanceChannel::Claim::failed);
    EXPECT_NE(blocked.error().find(blocked.socketPath()), std::string::npos) << blocked.error();

    // 120 characters alone exceed the 108 bytes that sun_path has on Linux. The directory is made
    // below, so that the length is what fails.
    InstanceChannel tooLong(dir + "/" + std::string(120, 'd'), "6");
    fs::create_directory(dir + "/" + std::string(120, 'd'));
    EXPECT_EQ(tooLong.claim(), InstanceChannel::Claim::failed);
    EXPECT_NE(tooLong.error().find("too long"), std::string::npos) << tooLong.error();
}

TEST_F(Channel, OnlyARealDirectoryOfOursNoOneElseMayEnterIsPrivate)
{
    needRoot();
    std::string why;
    EXPECT_TRUE(instance::isPrivateDirectory(dir + "/fresh", true, why)) << why;
    struct stat st {};
    ASSERT_EQ(stat((dir + "/fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    fs::create_directory(dir + "/open");
    chmod((dir + "/open").c_str(), 0777);
    EXPECT_TRUE(instance::isPrivateDirectory(dir + "/open", true, why)) << "ours: tightened";
    EXPECT_FALSE(instance::isPrivateDirectory(dir + "/open2", false, why)) << "missing and not to be made";

    fs::create_directory(dir + "/theirs");
    chown((dir + "/theirs").c_str(), otherUser, otherUser);
    chmod((dir + "/theirs").c_str(), 0700);
    EXPECT_FALSE(instance::isPrivateDirectory(dir + "/theirs", true, why));
    EXPECT_NE(why.find("another user"), std::string::npos) << why;

    // The link leads to a directory accepted above, so its being a link is the one reason to
    // refuse it.
    ASSERT_EQ(symlink((dir + "/fresh").c_str(), (dir + "/link").c_str()), 0);
    EXPECT_FALSE(instance::isPrivateDirectory(dir + "/link", true, why)) << "a link, even to our own";
}

// The directory chosen from the environment, with another user's planted
// first where each choice would be.
TEST_F(Channel, TheChannelLivesWhereNoOtherUserCanPlantAnything)
{
    needRoot();
    const std::string uid = std::to_string(geteuid());
    const std::string runtime = dir + "/runtime", tmp = dir + "/tmp", cache = dir + "/cache";
    fs::create_directories(runtime);
    fs::create_directories(tmp);
    fs::create_directories(cache);
    chmod(runtime.c_str(), 0700);
    // The sticky bit, as on /tmp: anyone may create here, but not remove what another user owns.
    chmod(tmp.c_str(), 01777);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);

    std::string problem;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(instance::channelDirectory(problem), runtime);

    // From here on the choices are spoiled one after the other, first the runtime directory and
    // then the one under TMPDIR, and the answer moves on to the next.
    chown(runtime.c_str(), otherUser, otherUser);
    EXPECT_EQ(instance::channelDirectory(problem), tmp + "/quorvex-" + uid) << "a runtime dir not ours is not used";
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(instance::channelDirectory(problem), tmp + "/quorvex-" + uid);

    fs::remove_all(tmp + "/quorvex-" + uid);
    fs::create_directory(tmp + "/quorvex-" + uid);
    chown((tmp + "/quorvex-" + uid).c_str(), otherUser, otherUser);
    EXPECT_EQ(instance::channelDirectory(problem), cache + "/quorvex-" + uid) << "taken by another user first";

    fs::remove_all(tmp + "/quorvex-" + uid);
    fs::create_directory(tmp + "/elsewhere");
    chown((tmp + "/elsewhere").c_str(), otherUser, otherUser);
    // The link's target belongs to the other user as well; following it would put the channel in
    // their directory.
    ASSERT_EQ(symlink((tmp + "/elsewhere").c_str(), (tmp + "/quorvex-" + uid).c_str()), 0);
    EXPECT_EQ(instance::channelDirectory(problem), cache + "/quorvex-" + uid) << "a link planted there";

    // The environment belongs to the whole process, so later tests would otherwise see these
    // paths.
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
}

} // namespace
