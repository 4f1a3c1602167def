// Forwarding window services with a stopwatch around each call.
#include "bench/TimedServices.h"

#include <chrono>

namespace bench {

namespace {

// The wrapped calls pass through one helper, which reads the steady clock before and after
// forwarding and adds the difference in milliseconds to a field of the CallTimes behind into_.
// That pointer is followed anew on a call, so it must point at a live account whenever a timed
// method runs.
template <class F>
auto timed(double& total, F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto result = f();
    // Reached only when f returns: a call that throws adds nothing to the total.
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return result;
}

} // namespace

platform::Value TimedWindowServer::copyWindowList(std::uint32_t option)
{
    return timed(into_->lists, [&] { return inner_.copyWindowList(option); });
}

platform::ImageRef TimedWindowServer::createWindowImage(std::uint32_t id)
{
    return timed(into_->pictures, [&] { return inner_.createWindowImage(id); });
}

void TimedWindowServer::prepareWindowImages(const std::vector<std::uint32_t>& ids)
{
    // timed keeps the result in a variable, which a void call cannot fill, so the lambda returns a
    // 0 that is dropped.
    timed(into_->pictures, [&] {
        inner_.prepareWindowImages(ids);
        return 0;
    });
}

std::vector<platform::Rect> TimedWindowServer::screens()
{
    return timed(into_->screens, [&] { return inner_.screens(); });
}

std::optional<platform::RunningApplication> TimedApplications::runningApplication(std::int32_t pid)
{
    return timed(into_->applications, [&] { return inner_.runningApplication(pid); });
}

std::optional<platform::ActivationPolicy> TimedApplications::activationPolicy(std::int32_t pid)
{
    return timed(into_->applications, [&] { return inner_.activationPolicy(pid); });
}

} // namespace bench
