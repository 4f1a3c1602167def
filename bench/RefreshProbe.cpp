// Times WindowManager::refreshWindows over WindowServices.
#include "bench/RefreshProbe.h"

#include "bench/RoundTripCounter.h"
#include "bench/TimedServices.h"
#include "Sources/WindowManager/WindowManager.h"
#include "platform/qt/BootClock.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimSettingsStore.h"
#include "platform/x11/services/WindowServices.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <memory>
#include <vector>

namespace bench {

namespace {

void divide(CallTimes& parts, int runs)
{
    for (double* v : {&parts.lists, &parts.pictures, &parts.screens, &parts.applications})
        *v /= runs;
}

struct Series {
    std::vector<double> ms;
    std::vector<double> trips;
    std::vector<double> requests;
};

// The pictures a refresh leaves to be taken start a frame after it and come
// a few per turn of the event loop; a turn that took none after that means
// they are all in.
void takePicturesLeft(const CallTimes& parts)
{
    const auto due = std::chrono::steady_clock::now()
        + std::chrono::duration<double>(WindowManager::picturesDelay) + std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < due)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    for (;;) {
        const double before = parts.pictures;
        QCoreApplication::processEvents();
        if (parts.pictures == before)
            return;
    }
}

void timeOne(Series& series, xcb_connection_t* connection, WindowManager& manager, const CallTimes& parts)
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
    takePicturesLeft(parts);
}

} // namespace

RefreshFigures measureRefresh(const std::string& display, int runs)
{
    platform::x11::WindowServices services(display);
    platform::qt::QtMainQueue queue;
    platform::qt::BootClock clock;
    platform::sim::SimSettingsStore settings;
    platform::sim::SimKeyboard keyboard;
    RefreshFigures figures;
    CallTimes* parts = &figures.coldParts;
    TimedWindowServer windowServer(services.windowServer(), parts);
    TimedApplications applications(services.applications(), parts);
    const platform::Desktop desktop{queue, clock, settings, keyboard, windowServer,
                                    applications, services.accessibility(), services.permissions()};
    xcb_connection_t* connection = services.connection().get();

    // The services follow the windows from their start, as in the program.
    for (int i = 0; i < 3; ++i) {
        WindowManager(desktop).refreshWindows(true, true);
        takePicturesLeft(*parts);
    }

    figures.coldParts = {};
    Series cold;
    Series warm;
    for (int i = 0; i < runs; ++i) {
        WindowManager manager(desktop);
        timeOne(cold, connection, manager, *parts);
        figures.listed = manager.windows.get().size();
    }
    WindowManager manager(desktop);
    manager.refreshWindows(true, true);
    takePicturesLeft(*parts);
    parts = &figures.warmParts;
    for (int i = 0; i < runs; ++i)
        timeOne(warm, connection, manager, *parts);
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
