/*
 * Checks calendar arithmetic against fixed instants around clock changes, and how the host's time
 * zone is found from a TZ value or, when that is unset, from a localtime link. Expected instants
 * are written as Unix seconds, so they depend on no zone themselves. The tests need the system's
 * zone data to hold Berlin and New York. One test changes TZ for the whole process and puts it
 * back.
 */
#include "platform/calendar/Calendar.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Takes seconds since 1970 in UTC.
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
    // Dereferenced unchecked here and in the other tests: a system without this zone would make it
    // undefined behaviour, not a failed expectation.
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
    // Midnight is 1800 seconds before lateNight and still on winter time, UTC+1, hence 23:00 UTC
    // on the day before.
    EXPECT_EQ(berlin.startOfDay(lateNight), utc(1774738800)); // 2026-03-28 23:00 UTC
    // In UTC this instant is still Saturday, so the weekday has to come from the local date.
    EXPECT_EQ(berlin.weekday(lateNight), 1);                  // Sunday
    // The day is 23 hours long: the next start of day is 23 h later, not 24.
    EXPECT_EQ(berlin.addingDays(utc(1774738800), 1), utc(1774738800 + 23 * 3600));
    // 23:30 UTC plus one hour crosses midnight, so the day changes from 28 to 29 along with the
    // hour.
    const DateComponents c = berlin.components(lateNight);
    EXPECT_EQ(c, (DateComponents {1, 2026, 3, 29, 0, 30, 0}));
}

TEST(CalendarTest, HostSettingKeepsSummerTimeForPathsLinksAndRules)
{
    TempFolder folder;
    // Plays the part of the system's localtime link: it is passed to every fromHostSetting call
    // below but the last, and decides the zone when TZ is unset.
    const auto berlinLink = folder / "localtime";
    std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Berlin", berlinLink);
    std::filesystem::create_directories(folder / "etc");
    const auto relativeLink = folder / "etc" / "localtime";
    // Nothing exists at this target inside the temporary folder, so the zone can only come from
    // the link's text: what follows zoneinfo/, without the posix/ prefix.
    std::filesystem::create_symlink("../zoneinfo/posix/America/New_York", relativeLink);
    const auto chained = folder / "chained";
    std::filesystem::create_symlink(relativeLink, chained);
    // Must outlive the table below, which keeps only a pointer to its characters.
    const std::string viaLink = ":" + chained.string();

    // One instant on each side of the clock change, both at 12:00 UTC, so that the hour shows the
    // offset in use: Berlin reads 14 and 13, New York 8 and 7. A fixed +03:30 reads 15:30 both
    // times.
    const WallTime summer = utc(1782907200); // 2026-07-01 12:00 UTC
    const WallTime winter = utc(1767268800); // 2026-01-01 12:00 UTC
    const struct
    {
        // Null stands for an unset TZ, which is not the same as an empty one: unset follows the
        // link to Berlin, empty means UTC. In the rule texts the sign is the POSIX one, hours to
        // add to local time to get UTC, so CET-1 is UTC+1 and EST5 is UTC-5.
        const char* tz;
        std::string zoneID; // empty: a zone built from the rule itself
        int summerHour;
        int winterHour;
    } cases[] = {
        {nullptr, "Europe/Berlin", 14, 13},
        {":/usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin", 14, 13},
        {"/usr/share/zoneinfo/right/Europe/Berlin", "Europe/Berlin", 14, 13},
        {viaLink.c_str(), "America/New_York", 8, 7},
        {"Europe/Berlin", "Europe/Berlin", 14, 13},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "", 14, 13},
        {"<+0330>-3:30", "", 15, 15},
        {"EST5EDT,M3.2.0/2:00:00,M11.1.0/2", "", 8, 7},
        {"", "UTC", 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz ? c.tz : "(unset)");
        const auto calendar = Calendar::fromHostSetting(c.tz, berlinLink);
        ASSERT_TRUE(calendar.has_value());
        // A zone built from a rule carries the rule's text as its ID. A row with a null tz must
        // name its zone, since a string cannot be built from a null pointer.
        EXPECT_EQ(calendar->timeZoneID(), c.zoneID.empty() ? std::string(c.tz) : c.zoneID);
        EXPECT_EQ(calendar->components(summer).hour, c.summerHour);
        EXPECT_EQ(calendar->components(winter).hour, c.winterHour);
    }
    // Summer time ends on the last Sunday of October at 03:00 local summer time (01:00 UTC).
    const auto rule = Calendar::fromHostSetting("CET-1CEST,M3.5.0,M10.5.0/3", berlinLink);
    // Both instants read 02:30 on the same day: 00:30 UTC plus two hours of summer time, then
    // 01:30 UTC plus one.
    EXPECT_EQ(rule->components(utc(1792888200)), (DateComponents {1, 2026, 10, 25, 2, 30, 0})); // 00:30 UTC
    EXPECT_EQ(rule->components(utc(1792891800)), (DateComponents {1, 2026, 10, 25, 2, 30, 0})); // 01:30 UTC

    // Refused are a word that is no zone, a rule that names summer time without its dates, changes
    // given as J day numbers, and a path that leads nowhere. The link passed along is a good one,
    // so a refusal also shows that a bad TZ does not quietly fall back to it.
    for (const char* unusable : {"nonsense", "CET-1CEST", "CET-1CEST,J60,J300", ":/nowhere/at/all"}) {
        SCOPED_TRACE(unusable);
        EXPECT_FALSE(Calendar::fromHostSetting(unusable, berlinLink).has_value());
    }
    // With TZ unset the link is the only source, and a missing one gives no calendar.
    EXPECT_FALSE(Calendar::fromHostSetting(nullptr, folder / "missing").has_value());
}

TEST(CalendarTest, HostZoneFromAZonePathInTZ)
{
    const char* before = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned. The pointer itself is kept
    // only to tell an unset TZ from an empty one.
    const std::string saved = before ? before : "";
    ::setenv("TZ", ":/usr/share/zoneinfo/Europe/Berlin", 1);
    // Has to be made while TZ is changed. The old value is restored before the checks, so tests
    // that run later in this process see the original setting.
    const Calendar host = Calendar::hostTimeZone();
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    EXPECT_EQ(host.timeZoneID(), "Europe/Berlin");
    EXPECT_EQ(host.components(utc(1782907200)).hour, 14); // summer time in July
}

TEST(CalendarTest, CopiesAreIndependentValues)
{
    const auto berlin = *Calendar::inTimeZone("Europe/Berlin");
    Calendar copy = berlin;
    // Assigning over the copy would change berlin too if the two shared their state.
    copy = *Calendar::inTimeZone("America/New_York");
    EXPECT_EQ(berlin.timeZoneID(), "Europe/Berlin");
    EXPECT_EQ(copy.timeZoneID(), "America/New_York");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
