#pragma once

#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/TimerSchedule.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tavelin {

// Virtual time for tests. Its clock starts at a fixed wall time; only the queue moves it, so the
// two always agree. advanceWallClock() moves wall time alone: what a suspended machine sees.
class FakeClock final : public Clock
{
public:
    FakeClock();
    WallTime wallNow() const override;
    MonoTime monotonicNow() const override;

    void advanceWallClock(std::chrono::nanoseconds delta);
    void setWallNow(WallTime time);

private:
    friend class ManualMainQueue;
    void advanceBoth(std::chrono::nanoseconds delta);

    mutable std::mutex m_mutex;
    WallTime m_wall;
    MonoTime m_mono;
};

// The main queue of tests: nothing runs until the test says so. post() is thread-safe so that
// serial-queue results can hop back; runUntil() waits (in real time, bounded) for such posts.
class ManualMainQueue final : public MainQueue
{
public:
    ManualMainQueue() = default;

    void post(Task task) override;
    TimerId postAfter(Duration delay, Task task) override;
    TimerId scheduleRepeating(Duration interval, Task task) override;
    void cancel(TimerId timer) override;

    FakeClock& clock() { return m_clock; }

    // Runs posted tasks and due timers until none is left; returns how many ran.
    int runUntilIdle();
    // Moves virtual time forward, firing timers in due order at their due times.
    void advanceBy(std::chrono::nanoseconds delta);
    // Runs tasks as they arrive from other threads until done() or the real-time limit passes.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds realTimeout = std::chrono::milliseconds(5000));
    std::size_t pendingTaskCount();

private:
    bool runOne();

    FakeClock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Task> m_tasks;
    TimerSchedule m_timers;
};

} // namespace tavelin
