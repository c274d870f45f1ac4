/*
 * Stores tasks and timers under m_mutex and calls wake() once the lock is released, so the woken
 * thread need not block on it. One-shot and repeating timers both go through addTimer, told apart
 * by the interval: zero means fire once.
 */
#include "platform/runtime/LiveMainQueue.h"

#include "platform/Log.h"

#include <exception>

namespace tavelin {

void LiveMainQueue::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    wake();
}

TimerId LiveMainQueue::postAfter(Duration delay, Task task)
{
    return addTimer(delay, Duration::zero(), std::move(task));
}

TimerId LiveMainQueue::scheduleRepeating(Duration interval, Task task)
{
    // A zero interval would make a timer that is always due and starve every other task.
    if (interval <= Duration::zero())
        interval = Duration(1);
    return addTimer(interval, interval, std::move(task));
}

void LiveMainQueue::cancel(TimerId timer)
{
    // No wake is needed: removing a timer can only make the loop wake too early, and it then looks
    // again.
    std::lock_guard lock(m_mutex);
    m_timers.cancel(timer);
}

TimerId LiveMainQueue::addTimer(Duration delay, Duration interval, Task task)
{
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        // A zero or negative delay makes the timer due at the next look.
        id = m_timers.add(std::chrono::steady_clock::now() + delay, interval, std::move(task));
    }
    wake();
    return id;
}

void LiveMainQueue::runGuarded(const Task& task)
{
    try {
        task();
    } catch (const std::exception& error) {
        Log::error(LogCategory::lifecycle, std::string("main queue task failed: ") + error.what());
    } catch (...) {
        Log::error(LogCategory::lifecycle, "main queue task failed");
    }
}

} // namespace tavelin
