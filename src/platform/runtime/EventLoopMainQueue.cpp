#include "platform/runtime/EventLoopMainQueue.h"

#include "platform/Log.h"

#include <exception>

namespace tavelin {

void EventLoopMainQueue::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

TimerId EventLoopMainQueue::postAfter(Duration delay, Task task)
{
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_timers.add(std::chrono::steady_clock::now() + delay, Duration::zero(), std::move(task));
    }
    m_wake.notify_one();
    return id;
}

TimerId EventLoopMainQueue::scheduleRepeating(Duration interval, Task task)
{
    if (interval <= Duration::zero())
        interval = Duration(1);
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_timers.add(std::chrono::steady_clock::now() + interval, interval, std::move(task));
    }
    m_wake.notify_one();
    return id;
}

void EventLoopMainQueue::cancel(TimerId timer)
{
    std::lock_guard lock(m_mutex);
    m_timers.cancel(timer);
}

void EventLoopMainQueue::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
}

void EventLoopMainQueue::run()
{
    std::unique_lock lock(m_mutex);
    m_quit = false;
    while (!m_quit) {
        Task task;
        if (!m_tasks.empty()) {
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        } else if (auto due = m_timers.popDue(std::chrono::steady_clock::now())) {
            task = std::move(*due);
        } else {
            if (const auto next = m_timers.nextDue())
                m_wake.wait_until(lock, *next);
            else
                m_wake.wait(lock);
            continue;
        }
        lock.unlock();
        try {
            task();
        } catch (const std::exception& error) {
            Log::error(LogCategory::lifecycle, std::string("main queue task failed: ") + error.what());
        } catch (...) {
            Log::error(LogCategory::lifecycle, "main queue task failed");
        }
        lock.lock();
    }
}

} // namespace tavelin
