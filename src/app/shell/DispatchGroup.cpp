/*
 * Counts outstanding work under one mutex and wakes waiters at zero.
 */
#include "app/shell/DispatchGroup.h"

namespace tavelin {

void DispatchGroup::enter()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void DispatchGroup::leave()
{
    {
        std::lock_guard lock(m_mutex);
        // From -1, the next enter() would reach 0 and wait() would return with work outstanding.
        if (m_count == 0)
            return;
        --m_count;
        if (m_count != 0)
            return;
    }
    m_done.notify_all();
}

bool DispatchGroup::wait(std::chrono::nanoseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, timeout, [this] { return m_count == 0; });
}

} // namespace tavelin
