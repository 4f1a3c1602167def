// A bounded record of failed request numbers.
#include "platform/x11/connection/FailedRequests.h"

#include <algorithm>

namespace platform::x11 {

namespace {
// Far more than one batch of pictures can fail.
constexpr std::size_t kKept = 4096;
} // namespace

void FailedRequests::onEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != 0)
        return;
    const std::uint32_t sequence = reinterpret_cast<const xcb_generic_error_t&>(event).full_sequence;
    if (!recent_.empty() && sequence < recent_.back())
        recent_.clear(); // the 32-bit count wrapped: what came before tells nothing now
    recent_.push_back(sequence);
    if (recent_.size() > kKept)
        recent_.pop_front();
}

bool FailedRequests::anyIn(std::uint32_t first, std::uint32_t last) const
{
    auto it = std::lower_bound(recent_.begin(), recent_.end(), first);
    return it != recent_.end() && *it <= last;
}

} // namespace platform::x11
