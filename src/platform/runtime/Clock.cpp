/*
 * Converts between wall-clock time points and seconds counted from 1970 or 2001. Both conversions
 * to WallTime go through fromUnixSeconds, which keeps extreme input within range.
 */
#include "platform/runtime/Clock.h"

#include <cmath>
#include <limits>

namespace tavelin {

namespace {

// 2001-01-01T00:00:00Z in Unix seconds.
constexpr double referenceDateUnixSeconds = 978307200.0;

// system_clock counts nanoseconds in 64 bits here: about ±292 years around 1970. Saturate rather
// than overflow for dates read from files.
WallTime fromUnixSeconds(double seconds)
{
    using Rep = WallTime::duration::rep;
    // The denominator alone is the number of ticks per second only while the period's numerator is
    // 1.
    constexpr double perSecond = static_cast<double>(WallTime::duration::period::den);
    // NaN fails both comparisons below and would reach the integer cast, which is undefined for
    // it; it becomes the 1970 epoch instead.
    if (std::isnan(seconds))
        return WallTime {};
    const double ticks = seconds * perSecond;
    // Slightly below the 64-bit limit of about 9.223e18, so what passes both checks fits the cast.
    // Infinities saturate as well.
    constexpr double maxTicks = 9.2e18;
    if (ticks >= maxTicks)
        return WallTime(WallTime::duration(std::numeric_limits<Rep>::max()));
    if (ticks <= -maxTicks)
        return WallTime(WallTime::duration(std::numeric_limits<Rep>::min()));
    return WallTime(WallTime::duration(static_cast<Rep>(ticks)));
}

} // namespace

double secondsSinceEpoch(WallTime time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

WallTime wallTimeFromEpochSeconds(double seconds)
{
    return fromUnixSeconds(seconds);
}

double secondsSinceReferenceDate(WallTime time)
{
    return secondsSinceEpoch(time) - referenceDateUnixSeconds;
}

WallTime wallTimeFromReferenceSeconds(double seconds)
{
    // 0 becomes 978307200, the start of 2001.
    return fromUnixSeconds(seconds + referenceDateUnixSeconds);
}

} // namespace tavelin
