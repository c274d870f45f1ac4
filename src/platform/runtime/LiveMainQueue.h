#pragma once

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/TimerSchedule.h"

#include <deque>
#include <mutex>

namespace tavelin {

// What the live main queues share: tasks and timers kept under one lock on the monotonic clock,
// callable from any thread. A subclass serves them on its thread and is told through wake(),
// outside the lock, whenever something new may be due sooner than it planned.
class LiveMainQueue : public MainQueue
{
public:
    void post(Task task) final;
    TimerId postAfter(Duration delay, Task task) final;
    TimerId scheduleRepeating(Duration interval, Task task) final;
    void cancel(TimerId timer) final;

protected:
    virtual void wake() = 0;
    // Runs one task; one that throws is logged and dropped, since no exception may leave the loop.
    static void runGuarded(const Task& task);

    std::mutex m_mutex;
    std::deque<Task> m_tasks;
    TimerSchedule m_timers;

private:
    TimerId addTimer(Duration delay, Duration interval, Task task);
};

} // namespace tavelin
