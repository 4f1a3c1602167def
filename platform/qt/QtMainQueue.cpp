// Queued invocations and single-shot timers on the main thread's event loop.
#include "platform/qt/QtMainQueue.h"

#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace platform::qt {

QtMainQueue::QtMainQueue() = default;
QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::async(Work work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void QtMainQueue::asyncAfter(double seconds, Work work)
{
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
    QTimer::singleShot(ms, Qt::PreciseTimer, &context_, std::move(work));
}

} // namespace platform::qt
