/*
 * Drives tasks and timers in virtual time, under the control of the calling test. Posted tasks
 * wait in a deque and timers in a schedule, both guarded by the queue's mutex; the clock has a
 * mutex of its own. runOne() takes a single piece of work, runUntilIdle() repeats it, and
 * advanceBy() and runUntil() build on that. Only advanceBy() moves monotonic time, so a timer set
 * for later stays put until it is called.
 */
#include "fakes/ManualMainQueue.h"

namespace tavelin {

FakeClock::FakeClock()
    : m_wall(wallTimeFromReferenceSeconds(800'000'000.0)) // 2026-05-07, a fixed start for every test
    , m_mono(std::chrono::hours(1000))
{
}

WallTime FakeClock::wallNow() const
{
    std::lock_guard lock(m_mutex);
    return m_wall;
}

MonoTime FakeClock::monotonicNow() const
{
    std::lock_guard lock(m_mutex);
    return m_mono;
}

void FakeClock::advanceWallClock(std::chrono::nanoseconds delta)
{
    std::lock_guard lock(m_mutex);
    m_wall += std::chrono::duration_cast<WallTime::duration>(delta);
}

void FakeClock::setWallNow(WallTime time)
{
    std::lock_guard lock(m_mutex);
    m_wall = time;
}

void FakeClock::advanceBoth(std::chrono::nanoseconds delta)
{
    std::lock_guard lock(m_mutex);
    m_wall += std::chrono::duration_cast<WallTime::duration>(delta);
    m_mono += delta;
}

void ManualMainQueue::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_posted.notify_all();
}

TimerId ManualMainQueue::postAfter(Duration delay, Task task)
{
    std::lock_guard lock(m_mutex);
    // The clock's mutex is taken while the queue's is held; FakeClock never takes them the other
    // way round.
    return m_timers.add(m_clock.monotonicNow() + delay, Duration::zero(), std::move(task));
}

TimerId ManualMainQueue::scheduleRepeating(Duration interval, Task task)
{
    // Zero is the interval postAfter() passes for a one-shot timer, so a repeating one gets at
    // least one tick.
    if (interval <= Duration::zero())
        interval = Duration(1);
    std::lock_guard lock(m_mutex);
    return m_timers.add(m_clock.monotonicNow() + interval, interval, std::move(task));
}

void ManualMainQueue::cancel(TimerId timer)
{
    std::lock_guard lock(m_mutex);
    m_timers.cancel(timer);
}

bool ManualMainQueue::runOne()
{
    Task task;
    {
        std::lock_guard lock(m_mutex);
        // Posted tasks go first; a due timer is taken only when none is waiting.
        if (!m_tasks.empty()) {
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        } else if (auto due = m_timers.popDue(m_clock.monotonicNow())) {
            task = std::move(*due);
        } else {
            return false;
        }
    }
    // Runs with the mutex released, so the task can itself post, schedule or cancel without
    // deadlocking.
    task();
    return true;
}

int ManualMainQueue::runUntilIdle()
{
    int count = 0;
    while (runOne())
        ++count;
    return count;
}

void ManualMainQueue::advanceBy(std::chrono::nanoseconds delta)
{
    const MonoTime target = m_clock.monotonicNow() + delta;
    runUntilIdle();
    for (;;) {
        std::optional<MonoTime> next;
        {
            std::lock_guard lock(m_mutex);
            next = m_timers.nextDue();
        }
        if (!next || *next > target)
            break;
        const auto now = m_clock.monotonicNow();
        // Stops at each due time: advancing by 10 with timers at 3 and 7 runs them with the clock
        // at 3 and 7, then ends at 10. A timer already overdue does not turn the clock back.
        if (*next > now)
            m_clock.advanceBoth(*next - now);
        // Timers set by these tasks fire in this same call if they fall due by the target.
        runUntilIdle();
    }
    const auto now = m_clock.monotonicNow();
    if (target > now)
        m_clock.advanceBoth(target - now);
    runUntilIdle();
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        runUntilIdle();
        if (done())
            return true;
        std::unique_lock lock(m_mutex);
        // A post that arrived after the queue went idle is caught by the predicate. Without a new
        // post, done() is tested again only when the limit passes.
        if (!m_posted.wait_until(lock, deadline, [this] { return !m_tasks.empty(); }))
            return done();
    }
}

std::size_t ManualMainQueue::pendingTaskCount()
{
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

} // namespace tavelin
