// Turn-by-turn main queue: due time first, then post order.
#include "platform/sim/SimMainQueue.h"

#include <algorithm>
#include <limits>

namespace platform::sim {

// Holds work with a due time and a sequence number, and runs one item per turn: earliest due
// first, then post order. Times come from `peek`, so the queue does not add to the clock's read
// count.
void SimMainQueue::async(Work work)
{
    items_.push_back({clock_.peek(), nextSeq_++, std::move(work)});
}

void SimMainQueue::asyncAfter(double seconds, Work work)
{
    items_.push_back({clock_.peek() + seconds, nextSeq_++, std::move(work)});
}

bool SimMainQueue::runOneTurn()
{
    const double now = clock_.peek();
    auto best = items_.end();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->due > now)
            continue;
        if (best == items_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
            best = it;
    }
    if (best == items_.end())
        return false;
    // Moved out and erased before the call, because the work may post more and so invalidate the
    // iterator.
    Work work = std::move(best->work);
    items_.erase(best);
    work();
    return true;
}

int SimMainQueue::drain()
{
    int ran = 0;
    while (runOneTurn())
        ++ran;
    return ran;
}

int SimMainQueue::advanceAndDrain(double seconds)
{
    const double end = clock_.peek() + seconds;
    int ran = drain();
    for (;;) {
        double next = std::numeric_limits<double>::infinity();
        for (const auto& item : items_)
            next = std::min(next, item.due);
        // An empty queue leaves infinity and ends here. Advancing 5 from 1000 with items due at
        // 1002 and 1007 runs the first at 1002, then stops at 1005.
        if (next > end)
            break;
        clock_.set(next);
        ran += drain();
    }
    clock_.set(end);
    return ran;
}

} // namespace platform::sim
