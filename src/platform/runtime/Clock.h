#pragma once

#include <chrono>

namespace tavelin {

using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::duration<double>;

// Time for everything that schedules or stamps. Live: SystemClock; tests: FakeClock (from the
// manual main queue). monotonicNow() stands still while the machine sleeps (CLOCK_MONOTONIC, like
// the Mac's uptime); wallNow() may jump. Both are safe to call from any thread.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual WallTime wallNow() const = 0;
    virtual MonoTime monotonicNow() const = 0;
};

class SystemClock final : public Clock
{
public:
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    MonoTime monotonicNow() const override { return std::chrono::steady_clock::now(); }
};

// Stored date forms: seconds since 2001-01-01 00:00:00 UTC (the reference date of saved files).
double secondsSinceReferenceDate(WallTime time);
WallTime wallTimeFromReferenceSeconds(double seconds);
double secondsSinceEpoch(WallTime time);
WallTime wallTimeFromEpochSeconds(double seconds);

} // namespace tavelin
