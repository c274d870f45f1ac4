#pragma once

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/TimerSchedule.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace tavelin {

// The live main queue of the Qt-free programs: run() serves tasks and timers on the calling thread
// until quit() (callable from any thread, also from a signal-watching thread).
class EventLoopMainQueue final : public MainQueue
{
public:
    void post(Task task) override;
    TimerId postAfter(Duration delay, Task task) override;
    TimerId scheduleRepeating(Duration interval, Task task) override;
    void cancel(TimerId timer) override;

    void run();
    void quit();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    TimerSchedule m_timers;
    bool m_quit = false;
};

} // namespace tavelin
