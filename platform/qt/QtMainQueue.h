// The main queue on Qt's event loop.
#pragma once

#include "platform/MainQueue.h"

#include <QObject>

namespace platform::qt {

class QtMainQueue : public platform::MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;

    void async(Work work) override;
    void asyncAfter(double seconds, Work work) override;

private:
    // Posted events to one object are delivered in post order; the context
    // also drops pending work if the queue itself goes away first.
    QObject context_;
};

} // namespace platform::qt
