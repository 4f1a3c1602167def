// The kept copy of sway's tree: read once at first use, then refreshed from
// window and workspace events without anyone waiting; never waited for while
// a session holds the keyboard.
#include "FakeSway.h"

#include "platform/KeyboardHold.h"
#include "platform/wayland/sway/SwayIpc.h"
#include "platform/wayland/sway/SwayTree.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>

using fake::FakeSway;
using fake::processUntil;
using platform::wayland::sway::IpcMessage;
using platform::wayland::sway::SwayIpc;
using platform::wayland::sway::SwayTree;
namespace ipc = platform::wayland::sway::ipc;

namespace {

QByteArray treeWith(const char* title)
{
    return QByteArray(R"({"type":"workspace","name":"1","nodes":[{"id":5,"type":"con","pid":9,"name":")") + title
        + R"("}]})";
}

class TreeSway {
public:
    TreeSway()
        : sway([this](const IpcMessage& m) -> std::optional<QByteArray> {
              std::lock_guard lock(mutex);
              if (m.type == ipc::getTree) {
                  ++treeReads;
                  if (!numbered) {
                      const QByteArray answer = tree;
                      // The layout changes once more, with no event of its own.
                      if (!settled.isEmpty() && treeReads >= 2)
                          tree = settled;
                      return answer;
                  }
                  // sway answers in order: the first answer waits for the
                  // second request and goes out just before its own.
                  if (treeReads == 1)
                      return std::nullopt;
                  if (treeReads == 2)
                      sway.sendRaw(platform::wayland::sway::encodeFrame(ipc::getTree, treeWith("read 1")));
                  return treeWith(("read " + std::to_string(treeReads)).c_str());
              }
              return R"({"success":true})";
          })
    {
    }
    std::mutex mutex;
    QByteArray tree = treeWith("first");
    bool numbered = false;
    QByteArray settled;
    int treeReads = 0;
    FakeSway sway;
};

std::string firstTitle(SwayTree& tree)
{
    const auto places = tree.places();
    return places.empty() ? std::string("(none)") : places.front().title;
}

} // namespace

TEST(SwayTree, FollowsWindowEventsWithoutWaiting)
{
    TreeSway fake;
    SwayTree tree(std::make_unique<SwayIpc>(fake.sway.takeClientEnd()));
    EXPECT_EQ(firstTitle(tree), "first");
    // The subscription is asked for on the way.
    EXPECT_TRUE(fake.sway.waitForRequests(2));
    EXPECT_EQ(fake.sway.requests().front().type, ipc::subscribe);

    {
        std::lock_guard lock(fake.mutex);
        fake.tree = treeWith("second");
    }
    fake.sway.sendEvent(ipc::windowEvent, R"({"change":"title"})");
    EXPECT_TRUE(processUntil([&] { return firstTitle(tree) == "second"; }));

    {
        std::lock_guard lock(fake.mutex);
        fake.tree = treeWith("third");
    }
    fake.sway.sendEvent(ipc::workspaceEvent, R"({"change":"focus"})");
    EXPECT_TRUE(processUntil([&] { return firstTitle(tree) == "third"; }));
}

TEST(SwayTree, NeverWaitsWhileASessionHoldsTheKeyboardAndKeepsTheNewestRead)
{
    // The read made at the start is answered late, and the answers are
    // numbered: a read made during the session would show.
    TreeSway fake;
    fake.numbered = true;
    SwayTree tree(std::make_unique<SwayIpc>(fake.sway.takeClientEnd()));
    platform::keyboardhold::set(true);
    EXPECT_TRUE(tree.places().empty());
    platform::keyboardhold::set(false);
    EXPECT_EQ(firstTitle(tree), "read 2");
    // The older answer is handed out on the loop's next turn; it must not
    // replace the newer one.
    QCoreApplication::processEvents();
    EXPECT_EQ(firstTitle(tree), "read 2");
}

TEST(SwayTree, ReadsAgainOnceTheLayoutHasSettled)
{
    TreeSway fake;
    SwayTree tree(std::make_unique<SwayIpc>(fake.sway.takeClientEnd()));
    EXPECT_EQ(firstTitle(tree), "first");
    {
        std::lock_guard lock(fake.mutex);
        fake.tree = treeWith("announced");
        fake.settled = treeWith("laid out");
    }
    fake.sway.sendEvent(ipc::windowEvent, R"({"change":"new"})");
    EXPECT_TRUE(processUntil([&] { return firstTitle(tree) == "laid out"; }));
}
