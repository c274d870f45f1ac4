#include "platform/calendar/Calendar.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

WallTime utc(std::int64_t unixSeconds)
{
    return WallTime(std::chrono::seconds(unixSeconds));
}

TEST(CalendarTest, UnknownZoneIsRefused)
{
    EXPECT_FALSE(Calendar::inTimeZone("Mars/Olympus_Mons").has_value());
    EXPECT_TRUE(Calendar::inTimeZone("Europe/Berlin").has_value());
}

TEST(CalendarTest, ExactDateRefusesSkippedTimeAndTakesFirstOfRepeated)
{
    const auto newYork = *Calendar::inTimeZone("America/New_York");
    // 2026-03-08: 02:00 EST jumps to 03:00 EDT.
    EXPECT_FALSE(newYork.exactDate({1, 2026, 3, 8, 2, 30, 0}).has_value());
    // 2026-11-01: 01:00-02:00 happens twice; the first is still EDT (UTC-4).
    EXPECT_EQ(newYork.exactDate({1, 2026, 11, 1, 1, 30, 0}), utc(1793511000)); // 05:30 UTC
    // Out-of-range fields are not rolled into another day.
    EXPECT_FALSE(newYork.exactDate({1, 2026, 2, 30, 10, 0, 0}).has_value());
}

TEST(CalendarTest, StartOfDayWeekdayAndDayArithmeticFollowTheZone)
{
    const auto berlin = *Calendar::inTimeZone("Europe/Berlin");
    // 2026-03-29 00:30 CET is 2026-03-28 23:30 UTC; the clocks go forward that morning.
    const WallTime lateNight = utc(1774740600);
    EXPECT_EQ(berlin.startOfDay(lateNight), utc(1774738800)); // 2026-03-28 23:00 UTC
    EXPECT_EQ(berlin.weekday(lateNight), 1);                  // Sunday
    // The day is 23 hours long: the next start of day is 23 h later, not 24.
    EXPECT_EQ(berlin.addingDays(utc(1774738800), 1), utc(1774738800 + 23 * 3600));
    const DateComponents c = berlin.components(lateNight);
    EXPECT_EQ(c, (DateComponents {1, 2026, 3, 29, 0, 30, 0}));
}

TEST(CalendarTest, CopiesAreIndependentValues)
{
    const auto berlin = *Calendar::inTimeZone("Europe/Berlin");
    Calendar copy = berlin;
    copy = *Calendar::inTimeZone("America/New_York");
    EXPECT_EQ(berlin.timeZoneID(), "Europe/Berlin");
    EXPECT_EQ(copy.timeZoneID(), "America/New_York");
}

} // namespace
} // namespace tavelin
