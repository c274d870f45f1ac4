/*
 * Keeps each timer in two maps: one sorted by due time and id to find the earliest, one from id to
 * due time so that cancel can rebuild the sorted key. add, cancel and popDue must keep both in
 * step.
 */
#include "platform/runtime/TimerSchedule.h"

namespace tavelin {

TimerId TimerSchedule::add(TimePoint due, MainQueue::Duration interval, MainQueue::Task task)
{
    const TimerId id = m_nextId++;
    m_byDue.emplace(std::make_pair(due, id), Entry {id, interval, std::move(task)});
    m_dueById.emplace(id, due);
    return id;
}

void TimerSchedule::cancel(TimerId id)
{
    const auto found = m_dueById.find(id);
    if (found == m_dueById.end())
        return;
    m_byDue.erase(std::make_pair(found->second, id));
    m_dueById.erase(found);
}

std::optional<TimerSchedule::TimePoint> TimerSchedule::nextDue() const
{
    if (m_byDue.empty())
        return std::nullopt;
    return m_byDue.begin()->first.first;
}

std::optional<MainQueue::Task> TimerSchedule::popDue(TimePoint now)
{
    if (m_byDue.empty() || m_byDue.begin()->first.first > now)
        return std::nullopt;
    auto node = m_byDue.extract(m_byDue.begin());
    const TimePoint due = node.key().first;
    Entry entry = std::move(node.mapped());
    if (entry.interval.count() <= 0) {
        m_dueById.erase(entry.id);
        return std::move(entry.task);
    }
    // A repeating timer keeps its id; the caller gets a copy of its task.
    MainQueue::Task task = entry.task;
    // Due at 10 with interval 5 but served at 23, it fires next at 28.
    const TimePoint next = std::max(due, now) + entry.interval;
    // Updated before the caller gets the task, so the task can cancel its own timer while running.
    m_dueById[entry.id] = next;
    m_byDue.emplace(std::make_pair(next, entry.id), std::move(entry));
    return task;
}

} // namespace tavelin
