/*
 * Pins down when a temporary preset ends: after a duration, at a clock hour or when an application
 * quits. The tests pass in the current time and the Berlin calendar, so the results depend on
 * neither the machine's clock nor its time zone. Small helpers build the wall times that the
 * computed ones are compared with.
 */
#include "ui/presets/TemporaryPresetMenuModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

const Calendar& berlin()
{
    static const Calendar calendar = *Calendar::inTimeZone("Europe/Berlin");
    return calendar;
}

// The result is dereferenced unchecked, so callers must pass a time for which exactDate yields a
// value.
WallTime at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return *berlin().exactDate({1, year, month, day, hour, minute, second});
}

// Used for expectations around a clock change, where UTC leaves no doubt about the offset: 18:00
// in Berlin on 31 March is already 16:00 UTC.
WallTime utc(int year, int month, int day, int hour, int minute = 0)
{
    return *Calendar::inTimeZone("UTC")->exactDate({1, year, month, day, hour, minute, 0});
}

TEST(TemporaryPresetMenuModelTest, NextClockTime)
{
    const struct
    {
        const char* name;
        int hour;
        WallTime now;
        WallTime expected;
    } cases[] = {
        {"noon: today", 18, at(2024, 6, 3, 12, 0), at(2024, 6, 3, 18, 0)},
        {"more than a minute before: today", 18, at(2024, 6, 3, 17, 58, 59), at(2024, 6, 3, 18, 0)},
        {"exactly a minute before: tomorrow", 18, at(2024, 6, 3, 17, 59, 0), at(2024, 6, 4, 18, 0)},
        {"under a minute before: tomorrow", 18, at(2024, 6, 3, 17, 59, 30), at(2024, 6, 4, 18, 0)},
        {"at the hour: tomorrow", 18, at(2024, 6, 3, 18, 0), at(2024, 6, 4, 18, 0)},
        {"a calendar day, not 86 400 s, across the spring change", 18, at(2024, 3, 30, 18, 30),
         utc(2024, 3, 31, 16)},
        {"a skipped hour gives the next existing time", 2, at(2024, 3, 31, 0, 30), utc(2024, 3, 31, 1)},
        {"a repeated hour gives its first occurrence", 2, at(2024, 10, 27, 0, 30), utc(2024, 10, 27, 0)},
    };
    // The target must be more than 60 seconds away: 17:58:59 still gives today's 18:00, 17:59:00
    // already gives tomorrow's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextClockTime(c.hour, c.now, berlin()), c.expected);
    }
}

TEST(TemporaryPresetMenuModelTest, ExpiriesAndApplications)
{
    const WallTime ten = at(2024, 6, 3, 10, 0);
    EXPECT_EQ(durationExpiry(3600, ten), TemporaryOverride::Expiry {TemporaryOverride::Deadline {at(2024, 6, 3, 11, 0)}});

    const RunningAppInfo first {"org.example.Editor", "Editor", 100, ten};
    const RunningAppInfo second {"org.example.Editor2", "Editor", 200, std::nullopt};
    const TemporaryMenuModel menu = makeTemporaryMenu(ten, berlin(), {first, second});
    EXPECT_EQ(menu.untilEvening, at(2024, 6, 3, 18, 0));
    ASSERT_EQ(menu.apps.size(), 2u) << "two applications of one name are two items";
    const auto expiry = untilAppQuitsExpiry(menu.apps[1]);
    // The second item must carry its own identifier and its own 200, because the shared name
    // Editor cannot tell the two apart.
    EXPECT_EQ(std::get<TemporaryOverride::UntilAppQuits>(expiry).process,
              (TrackedAppProcess {"org.example.Editor2", "Editor", 200, std::nullopt}));
    EXPECT_TRUE(makeTemporaryMenu(ten, berlin(), {}).apps.empty());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
