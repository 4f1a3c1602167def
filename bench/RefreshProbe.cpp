// Times WindowManager::refreshWindows over X11DesktopServices.
#include "RefreshProbe.h"

#include "RoundTripCounter.h"
#include "Sources/WindowManager/WindowManager.h"
#include "platform/qt/BootClock.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimSettingsStore.h"
#include "platform/x11/windows/X11DesktopServices.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <vector>

namespace bench {

namespace {

template <class F>
auto timed(double& total, F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto result = f();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return result;
}

// Forwards to the real services and adds up the time each kind of call takes.
class TimedWindowServer : public platform::WindowServer {
public:
    TimedWindowServer(platform::WindowServer& inner, RefreshFigures::Parts*& parts) : inner_(inner), parts_(parts) {}
    platform::Value copyWindowList(std::uint32_t option) override
    {
        return timed(parts_->lists, [&] { return inner_.copyWindowList(option); });
    }
    platform::ImageRef createWindowImage(std::uint32_t id) override
    {
        return timed(parts_->pictures, [&] { return inner_.createWindowImage(id); });
    }
    void prepareWindowImages(const std::vector<std::uint32_t>& ids) override
    {
        timed(parts_->pictures, [&] {
            inner_.prepareWindowImages(ids);
            return 0;
        });
    }
    std::vector<platform::Rect> screens() override { return timed(parts_->screens, [&] { return inner_.screens(); }); }
    std::optional<platform::Rect> mainScreen() override { return inner_.mainScreen(); }

private:
    platform::WindowServer& inner_;
    RefreshFigures::Parts*& parts_;
};

class TimedApplications : public platform::Applications {
public:
    TimedApplications(platform::Applications& inner, RefreshFigures::Parts*& parts) : inner_(inner), parts_(parts) {}
    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override
    {
        return timed(parts_->applications, [&] { return inner_.runningApplication(pid); });
    }
    int getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn) override
    {
        return inner_.getProcessForPID(pid, psn);
    }
    int setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t options) override
    {
        return inner_.setFrontProcessWithOptions(psn, options);
    }

private:
    platform::Applications& inner_;
    RefreshFigures::Parts*& parts_;
};

void divide(RefreshFigures::Parts& parts, int runs)
{
    for (double* v : {&parts.lists, &parts.pictures, &parts.screens, &parts.applications})
        *v /= runs;
}

struct Series {
    std::vector<double> ms;
    std::vector<double> trips;
    std::vector<double> requests;
};

void timeOne(Series& series, xcb_connection_t* connection, WindowManager& manager)
{
    // Whatever the server told us meanwhile is handled first, as the event
    // loop would have done before the key press.
    QCoreApplication::processEvents();
    RoundTripCounter::watch(connection);
    const auto t0 = std::chrono::steady_clock::now();
    manager.refreshWindows(true, true);
    const auto t1 = std::chrono::steady_clock::now();
    RoundTripCounter::stop();
    series.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    series.trips.push_back(double(RoundTripCounter::roundTrips()));
    series.requests.push_back(double(RoundTripCounter::requests()));
}

} // namespace

RefreshFigures measureRefresh(const std::string& display, int runs)
{
    x11::X11DesktopServices services(display);
    platformqt::QtMainQueue queue;
    platformqt::BootClock clock;
    sim::SimSettingsStore settings;
    sim::SimKeyboard keyboard;
    RefreshFigures figures;
    RefreshFigures::Parts* parts = &figures.coldParts;
    TimedWindowServer windowServer(services.windowServer(), parts);
    TimedApplications applications(services.applications(), parts);
    const platform::Desktop desktop{queue, clock, settings, keyboard, windowServer,
                                    applications, services.accessibility(), services.permissions()};
    xcb_connection_t* connection = services.connection().get();

    // The services follow the windows from their start, as in the program.
    for (int i = 0; i < 3; ++i)
        WindowManager(desktop).refreshWindows(true, true);

    figures.coldParts = {};
    Series cold;
    Series warm;
    for (int i = 0; i < runs; ++i) {
        WindowManager manager(desktop);
        timeOne(cold, connection, manager);
        figures.listed = manager.windows.get().size();
    }
    WindowManager manager(desktop);
    manager.refreshWindows(true, true);
    parts = &figures.warmParts;
    for (int i = 0; i < runs; ++i)
        timeOne(warm, connection, manager);
    divide(figures.coldParts, runs);
    divide(figures.warmParts, runs);

    figures.coldMs = summarize(cold.ms);
    figures.warmMs = summarize(warm.ms);
    figures.coldRoundTrips = summarize(cold.trips);
    figures.warmRoundTrips = summarize(warm.trips);
    figures.coldRequests = summarize(cold.requests);
    return figures;
}

} // namespace bench
