/*
 * Runs one queued task or, if there is none, one due timer per pass, and sleeps until the next due
 * time when neither is ready.
 */
#include "platform/runtime/EventLoopMainQueue.h"

namespace tavelin {

void EventLoopMainQueue::wake()
{
    m_wake.notify_one();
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
            // A wait can end early, spuriously or for a quit, so everything is checked again.
            continue;
        }
        // Released so that the task itself can post, cancel or quit without deadlocking on
        // m_mutex.
        lock.unlock();
        runGuarded(task);
        lock.lock();
    }
}

} // namespace tavelin
