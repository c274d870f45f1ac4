#pragma once

#include "platform/runtime/MainQueue.h"

#include <chrono>
#include <map>
#include <optional>
#include <utility>

namespace tavelin {

// The timer bookkeeping shared by the live and the manual main queue: due times on the monotonic
// clock, ordered by (due, id) so timers due together fire in the order they were scheduled.
// Not thread-safe; the owning queue locks around it.
class TimerSchedule
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    TimerId add(TimePoint due, MainQueue::Duration interval, MainQueue::Task task);
    void cancel(TimerId id);
    std::optional<TimePoint> nextDue() const;
    // Removes the earliest timer due at or before now and returns its task; a repeating timer is
    // put back one interval after max(due, now) so a late timer does not fire in a burst.
    std::optional<MainQueue::Task> popDue(TimePoint now);
    bool empty() const { return m_byDue.empty(); }

private:
    struct Entry
    {
        TimerId id;
        MainQueue::Duration interval;
        MainQueue::Task task;
    };
    TimerId m_nextId = 1;
    std::map<std::pair<TimePoint, TimerId>, Entry> m_byDue;
    std::map<TimerId, TimePoint> m_dueById;
};

} // namespace tavelin
