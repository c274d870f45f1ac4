#include "desktop/QtMainQueue.h"

#include <algorithm>
#include <limits>

#include <QMetaObject>
#include <QTimer>

namespace tavelin {

QtMainQueue::QtMainQueue(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &QtMainQueue::runPending);
}

void QtMainQueue::wake()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_runRequested)
            return;
        m_runRequested = true;
    }
    // Queued even on the GUI thread: a task posted from a task runs after it, never inside it.
    QMetaObject::invokeMethod(this, &QtMainQueue::runPending, Qt::QueuedConnection);
}

void QtMainQueue::runPending()
{
    std::deque<Task> batch;
    {
        std::lock_guard lock(m_mutex);
        m_runRequested = false;
        batch.swap(m_tasks);
    }
    for (const Task& task : batch)
        runGuarded(task);
    // Timers due now run one at a time, re-checking the schedule: a task may cancel the next.
    for (;;) {
        std::optional<Task> due;
        {
            std::lock_guard lock(m_mutex);
            due = m_timers.popDue(std::chrono::steady_clock::now());
        }
        if (!due)
            break;
        runGuarded(*due);
    }
    armTimer();
}

void QtMainQueue::armTimer()
{
    std::optional<TimerSchedule::TimePoint> next;
    {
        std::lock_guard lock(m_mutex);
        next = m_timers.nextDue();
    }
    if (!next) {
        m_timer->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now()).count();
    // A timer holds an int of milliseconds; a later one is re-armed when this one fires.
    const auto clamped = std::clamp<std::chrono::milliseconds::rep>(wait, 0, std::numeric_limits<int>::max());
    m_timer->start(static_cast<int>(clamped));
}

} // namespace tavelin
