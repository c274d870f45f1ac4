#pragma once

#include "platform/runtime/LiveMainQueue.h"

#include <QObject>

class QTimer;

namespace tavelin {

// The main queue of the Qt application: tasks and timers run on the Qt event loop of the thread
// that created the queue (the GUI thread), between other events. post() and postAfter() may be
// called from any thread. One precise single-shot timer is armed for the earliest due timer, so an
// idle application wakes only when something is due. A task that throws is logged and dropped:
// no exception may cross the event loop.
class QtMainQueue final : public QObject, public LiveMainQueue
{
    Q_OBJECT
public:
    explicit QtMainQueue(QObject* parent = nullptr);

private:
    void wake() override;
    void runPending();
    void armTimer();

    bool m_runRequested = false;
    QTimer* m_timer;
};

} // namespace tavelin
