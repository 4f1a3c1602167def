/*
 * Checks the order in which a published value notifies its listeners, and how long a subscription
 * or weak reference stays live. A write announces the change first, then stores the value and
 * calls the value subscribers. Subscriptions end when their handle is destroyed or cancelled, even
 * in the middle of an emission.
 */
#include "platform/Observable.h"
#include "platform/WeakRef.h"

#include <gtest/gtest.h>

#include "platform/Signal.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct Model : platform::ObservableObject {
    platform::Published<int> count{*this, 7};
};

TEST(Observable, AnnouncesBeforeStoringAndReplaysToNewSubscribers)
{
    Model m;
    std::vector<std::string> log;
    // Reads the count through the model rather than an argument, which shows that the old value is
    // still stored: writing 8 logs "will:7".
    auto w = m.objectWillChange().connect([&] { log.push_back("will:" + std::to_string(m.count.get())); });
    auto s = m.count.subscribe([&](const int& v) { log.push_back("stream:" + std::to_string(v)); });
    // Unlike subscribe, onDidSet does not replay the current value, so nothing with "did:" appears
    // before the first write.
    auto d = m.count.onDidSet([&](const int& v) { log.push_back("did:" + std::to_string(v)); });
    EXPECT_EQ(log, std::vector<std::string>{"stream:7"}) << "the current value at once";

    m.count = 8;
    m.count = 8; // no deduplication
    EXPECT_EQ(log, (std::vector<std::string>{"stream:7", "will:7", "stream:8", "did:8", "will:8", "stream:8",
                                             "did:8"}));
}

TEST(Observable, CancelledSubscriptionsHearNothing)
{
    Model m;
    int heard = 0;
    {
        auto s = m.count.subscribe([&](const int&) { ++heard; });
        auto w = m.objectWillChange().connect([&] { ++heard; });
    }
    m.count = 1;
    EXPECT_EQ(heard, 1) << "only the replay";

    // Moving the handle moves the duty to cancel: the end of the inner scope must not end the
    // subscription. The count goes from 1 to 2 by the replay and to 3 by the write.
    platform::Subscription moved;
    {
        auto s = m.count.subscribe([&](const int&) { ++heard; });
        moved = std::move(s);
    }
    m.count = 2;
    EXPECT_EQ(heard, 3);
    moved.cancel();
    m.count = 3;
    EXPECT_EQ(heard, 3);
}

TEST(Signal, ASlotCancelledDuringAnEmissionIsNotCalledByIt)
{
    // The first slot destroys the second subscriber, as a view torn down by
    // the change it hears would: the second must not run on a dead object.
    struct Listener {
        int* calls;
        platform::Subscription subscription;
    };
    platform::Signal<int> signal;
    int secondCalls = 0;
    std::unique_ptr<Listener> second;
    // Connected first, so it runs before the second listener's slot and destroys it within the
    // same emission.
    auto first = signal.connect([&](const int&) { second.reset(); });
    second = std::make_unique<Listener>(Listener{&secondCalls, {}});
    second->subscription = signal.connect([listener = second.get()](const int&) { ++*listener->calls; });

    signal.emit(1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(second, nullptr);

    int late = 0;
    platform::Subscription added;
    auto adder = signal.connect([&](const int&) {
        // Connects only once: emit(2) adds the slot, and emit(3) finds it active and just lets it
        // run, leaving late at 1.
        if (!added.active())
            added = signal.connect([&](const int&) { ++late; });
    });
    signal.emit(2);
    EXPECT_EQ(late, 0) << "a slot connected during an emission waits for the next";
    signal.emit(3);
    EXPECT_EQ(late, 1);
}

TEST(WeakRef, ExpiresWithItsOwner)
{
    platform::WeakRef<int> ref;
    // The value outlives the Liveness, so the null result below can only come from the end of the
    // Liveness.
    int value = 3;
    {
        platform::Liveness alive;
        ref = alive.weak(&value);
        EXPECT_EQ(ref.lock(), &value);
    }
    EXPECT_EQ(ref.lock(), nullptr);
}

} // namespace
