#pragma once

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/TimerSchedule.h"

#include <QObject>

#include <deque>
#include <mutex>

class QTimer;

namespace tavelin {

// The main queue of the Qt application: tasks and timers run on the Qt event loop of the thread
// that created the queue (the GUI thread), between other events. post() and postAfter() may be
// called from any thread. One precise single-shot timer is armed for the earliest due timer, so an
// idle application wakes only when something is due. A task that throws is logged and dropped:
// no exception may cross the event loop.
class QtMainQueue final : public QObject, public MainQueue
{
    Q_OBJECT
public:
    explicit QtMainQueue(QObject* parent = nullptr);

    void post(Task task) override;
    TimerId postAfter(Duration delay, Task task) override;
    TimerId scheduleRepeating(Duration interval, Task task) override;
    void cancel(TimerId timer) override;

private:
    void requestRun();
    void runPending();
    void armTimer();
    static void runGuarded(const Task& task);

    std::mutex m_mutex;
    std::deque<Task> m_tasks;
    TimerSchedule m_timers;
    bool m_runRequested = false;
    QTimer* m_timer;
};

} // namespace tavelin
