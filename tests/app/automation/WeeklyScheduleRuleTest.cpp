/*
 * Covers a single weekly schedule rule: when it is active, how its local times become instants,
 * how it is validated and cleaned up, and how it is shown and stored. activeOccurrence() takes an
 * instant and a calendar and returns the running window, if any, with its boundaries resolved as
 * by resolveBoundary(). Much of the effort goes into days when the clocks change, where a local
 * time may be missing or occur twice. Validation, clean-up and JSON reading are separate steps, so
 * a rule can be read successfully and still be invalid.
 */
#include "app/automation/WeeklyScheduleRule.h"

#include "platform/json/JsonCodec.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// `enabled` keeps its default, which is true: the JSON test compares an enabled rule with one
// built here.
WeeklyScheduleRule rule(std::set<int> days, int start, int end)
{
    WeeklyScheduleRule r;
    r.id = Uuid::fromLiteral("5A0E4C3E-0000-4000-8000-000000000001");
    r.name = "Evening";
    r.presetID = Uuid::fromLiteral("5A0E4C3E-0000-4000-8000-0000000000AA");
    r.weekdays = std::move(days);
    r.startMinute = start;
    r.endMinute = end;
    return r;
}

class ScheduleTimeTest : public ::testing::Test
{
protected:
    // Lets expected instants be written as local times and converted by the same calendar that the
    // rule is given.
    WallTime berlin(int y, int mo, int d, int h, int mi) const { return *m_berlin.lenientDate({1, y, mo, d, h, mi, 0}); }
    WallTime newYork(int y, int mo, int d, int h, int mi) const
    {
        return *m_newYork.lenientDate({1, y, mo, d, h, mi, 0});
    }

    Calendar m_berlin = *Calendar::inTimeZone("Europe/Berlin");
    Calendar m_newYork = *Calendar::inTimeZone("America/New_York");
};

// 2026-06-15 is a Monday, 2026-06-19 a Friday.
TEST_F(ScheduleTimeTest, SameDayWindowCoversStartButNotEnd)
{
    // 540 to 1020 is 09:00 to 17:00, and weekday 2 is Monday.
    const auto r = rule({2}, 540, 1020);
    const auto occurrence = r.activeOccurrence(berlin(2026, 6, 15, 9, 0), m_berlin);
    ASSERT_TRUE(occurrence);
    EXPECT_EQ(occurrence->startsAt, berlin(2026, 6, 15, 9, 0));
    EXPECT_EQ(occurrence->endsAt, berlin(2026, 6, 15, 17, 0));
    EXPECT_EQ(occurrence->ruleID, r.id);
    EXPECT_EQ(occurrence->presetID, r.presetID);
    // The end is exclusive, so at exactly 17:00 the rule is already over.
    EXPECT_FALSE(r.activeOccurrence(berlin(2026, 6, 15, 17, 0), m_berlin));
    EXPECT_FALSE(r.activeOccurrence(berlin(2026, 6, 15, 8, 59), m_berlin));
    EXPECT_FALSE(r.activeOccurrence(berlin(2026, 6, 16, 10, 0), m_berlin));
}

TEST_F(ScheduleTimeTest, OvernightWindowBelongsToTheDayItStarts)
{
    struct Case
    {
        const char* label;
        std::set<int> days;
        int start, end;
        int atDay, atHour, atMinute;
        bool covered;
        int startDay, startHour, endDay, endHour, endMinute;
    };
    // The at, start and end days are days of June 2026, and the zeros in uncovered rows are not
    // read. With days 6 and 7, Saturday 05:00 still belongs to Friday's window from the 19th at
    // 22:00 to the 20th at 06:00, while Saturday 23:00 belongs to the one that starts on the 20th.
    // An end of 0 means the midnight that closes the starting day.
    const Case cases[] = {
        {"Friday only, Saturday 05:59", {6}, 1320, 360, 20, 5, 59, true, 19, 22, 20, 6, 0},
        {"Friday only, Saturday 06:00", {6}, 1320, 360, 20, 6, 0, false, 0, 0, 0, 0, 0},
        {"Friday only, Saturday 23:00", {6}, 1320, 360, 20, 23, 0, false, 0, 0, 0, 0, 0},
        {"Friday only, Friday 23:00", {6}, 1320, 360, 19, 23, 0, true, 19, 22, 20, 6, 0},
        {"Friday and Saturday, Saturday 05:00", {6, 7}, 1320, 360, 20, 5, 0, true, 19, 22, 20, 6, 0},
        {"Friday and Saturday, Saturday 23:00", {6, 7}, 1320, 360, 20, 23, 0, true, 20, 22, 21, 6, 0},
        {"ending at midnight, Friday 23:59", {6}, 1320, 0, 19, 23, 59, true, 19, 22, 20, 0, 0},
        {"ending at midnight, Saturday 00:00", {6}, 1320, 0, 20, 0, 0, false, 0, 0, 0, 0, 0},
        {"Saturday wraps into Sunday", {7}, 1320, 360, 21, 3, 0, true, 20, 22, 21, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto occurrence = rule(c.days, c.start, c.end).activeOccurrence(berlin(2026, 6, c.atDay, c.atHour, c.atMinute), m_berlin);
        // ASSERT_EQ stops the test on a mismatch, so the lines below do not dereference an empty
        // occurrence.
        ASSERT_EQ(occurrence.has_value(), c.covered);
        if (c.covered) {
            EXPECT_EQ(occurrence->startsAt, berlin(2026, 6, c.startDay, c.startHour, 0));
            EXPECT_EQ(occurrence->endsAt, berlin(2026, 6, c.endDay, c.endHour, c.endMinute));
        }
    }
}

TEST_F(ScheduleTimeTest, DisabledOrNamelessRuleNeverRuns)
{
    // Running daily from 00:00 to 23:59, both rules would cover noon, so the flag or the blank
    // name must be what stops them.
    auto disabled = rule(WeeklyScheduleRule::allWeekdays(), 0, 1439);
    disabled.enabled = false;
    auto nameless = rule(WeeklyScheduleRule::allWeekdays(), 0, 1439);
    nameless.name = " \n ";
    EXPECT_FALSE(disabled.activeOccurrence(berlin(2026, 6, 15, 12, 0), m_berlin));
    EXPECT_FALSE(nameless.activeOccurrence(berlin(2026, 6, 15, 12, 0), m_berlin));
}

// Berlin 2026-03-29 (a Sunday): 02:00 CET jumps to 03:00 CEST.
TEST_F(ScheduleTimeTest, SpringForwardMovesBoundariesInTheGapToItsEnd)
{
    const WallTime threeOClock = berlin(2026, 3, 29, 3, 0);
    // Minute 150 is 02:30, which does not exist on this day. It becomes 03:00, the end of the gap,
    // and not 03:30. The first argument just picks the day; its noon has no influence.
    EXPECT_EQ(WeeklyScheduleRule::resolveBoundary(berlin(2026, 3, 29, 12, 0), 150, m_berlin), threeOClock);

    // The window 02:30-04:00 shrinks to 03:00-04:00, and 03:30 lies inside it.
    const auto lateStart = rule({1}, 150, 240).activeOccurrence(berlin(2026, 3, 29, 3, 30), m_berlin);
    ASSERT_TRUE(lateStart);
    EXPECT_EQ(lateStart->startsAt, threeOClock);
    EXPECT_EQ(lateStart->endsAt, berlin(2026, 3, 29, 4, 0));

    // Here the missing 02:30 is the end, so 01:00-02:30 runs until 03:00, which is one real hour.
    const auto earlyEnd = rule({1}, 60, 150).activeOccurrence(berlin(2026, 3, 29, 1, 30), m_berlin);
    ASSERT_TRUE(earlyEnd);
    EXPECT_EQ(earlyEnd->endsAt, threeOClock);

    // Both ends inside the skipped hour: no occurrence that day at all.
    const auto insideGap = rule({1}, 135, 165);
    // 02:15 and 02:45 both move to 03:00, which leaves a window of zero length. The instants
    // checked lie just before, at and just after that point.
    for (const WallTime at : {berlin(2026, 3, 29, 1, 59), threeOClock, berlin(2026, 3, 29, 3, 1)})
        EXPECT_FALSE(insideGap.activeOccurrence(at, m_berlin));

    // An overnight window across the change is one hour shorter.
    const auto overnight = rule({7}, 1320, 360).activeOccurrence(berlin(2026, 3, 29, 5, 0), m_berlin);
    ASSERT_TRUE(overnight);
    EXPECT_EQ(overnight->startsAt, berlin(2026, 3, 28, 22, 0));
    // 22:00 to 06:00 is eight hours on the clock, less the skipped one.
    EXPECT_EQ(overnight->endsAt - overnight->startsAt, 7h);
}

// New York 2026-11-01 (a Sunday): 01:00-02:00 happens twice.
TEST_F(ScheduleTimeTest, FallBackTakesTheFirstOfARepeatedTime)
{
    // Written in epoch seconds because 01:30 names two instants on this day, and the test needs
    // the earlier one.
    const WallTime firstHalfPastOne = WallTime(std::chrono::seconds(1793511000)); // 05:30 UTC, EDT
    EXPECT_EQ(WeeklyScheduleRule::resolveBoundary(newYork(2026, 11, 1, 18, 0), 90, m_newYork), firstHalfPastOne);

    // The later 01:40 (EST) still lies inside a 01:30-02:00 window that began at the first 01:30.
    const auto r = rule({1}, 90, 120);
    // 70 minutes after the first 01:30: 30 minutes reach the change, where the clock returns to
    // 01:00, and 40 more give the second 01:40.
    const auto occurrence = r.activeOccurrence(firstHalfPastOne + 70min, m_newYork);
    ASSERT_TRUE(occurrence);
    EXPECT_EQ(occurrence->startsAt, firstHalfPastOne);
    EXPECT_EQ(occurrence->endsAt, newYork(2026, 11, 1, 2, 0));
    // The window reads as 30 minutes on the clock but contains the repeated hour, so it lasts 90.
    EXPECT_EQ(occurrence->endsAt - occurrence->startsAt, 90min);

    const auto overnight = rule({7}, 1320, 360).activeOccurrence(newYork(2026, 11, 1, 5, 0), m_newYork);
    ASSERT_TRUE(overnight);
    // Eight hours on the clock plus the repeated one.
    EXPECT_EQ(overnight->endsAt - overnight->startsAt, 9h);
}

// Berlin 2026-10-25 (a Sunday): 02:00-03:00 happens twice; with the spring day above, both
// changes of one zone.
TEST_F(ScheduleTimeTest, BerlinAutumnDayRepeatsAnHour)
{
    const WallTime firstHalfPastTwo = WallTime(std::chrono::seconds(1792888200)); // 00:30 UTC, CEST
    // Midnight selects the day as well as any other time on it, and 150 is 02:30, which occurs
    // twice.
    EXPECT_EQ(WeeklyScheduleRule::resolveBoundary(berlin(2026, 10, 25, 0, 0), 150, m_berlin), firstHalfPastTwo);
    // 02:45 also occurs twice, but both instants lie in the window that began on Saturday at
    // 22:00, so the result is the same for either.
    const auto overnight = rule({7}, 1320, 360).activeOccurrence(berlin(2026, 10, 25, 2, 45), m_berlin);
    ASSERT_TRUE(overnight);
    EXPECT_EQ(overnight->startsAt, berlin(2026, 10, 24, 22, 0));
    EXPECT_EQ(overnight->endsAt - overnight->startsAt, 9h);
    // The day after the change begins on time.
    EXPECT_EQ(rule({1}, 1320, 360).activeOccurrence(berlin(2026, 10, 26, 5, 59), m_berlin)->endsAt,
              berlin(2026, 10, 26, 6, 0));
}

TEST_F(ScheduleTimeTest, BoundaryMinutesAreClamped)
{
    const WallTime noon = berlin(2026, 6, 15, 12, 0);
    EXPECT_EQ(WeeklyScheduleRule::resolveBoundary(noon, 0, m_berlin), berlin(2026, 6, 15, 0, 0));
    // Minutes below 0 become 0 and minutes above 1439 become 1439, so 1440 gives 23:59 and not the
    // next midnight.
    EXPECT_EQ(WeeklyScheduleRule::resolveBoundary(noon, -30, m_berlin), berlin(2026, 6, 15, 0, 0));
    EXPECT_EQ(WeeklyScheduleRule::resolveBoundary(noon, 1440, m_berlin), berlin(2026, 6, 15, 23, 59));
    EXPECT_EQ(WeeklyScheduleRule::resolveBoundary(noon, 99999, m_berlin), berlin(2026, 6, 15, 23, 59));
}

TEST_F(ScheduleTimeTest, PickerDateIsMidJune2026)
{
    // The date is fixed, far from Berlin's clock changes, so each minute of the day exists exactly
    // once. 75 gives 01:15, and 5000 is clamped like a boundary.
    EXPECT_EQ(WeeklyScheduleRule::stablePickerDate(75, m_berlin, WallTime {}), berlin(2026, 6, 15, 1, 15));
    EXPECT_EQ(WeeklyScheduleRule::stablePickerDate(5000, m_berlin, WallTime {}), berlin(2026, 6, 15, 23, 59));
}

TEST(WeeklyScheduleRuleTest, ValidationReportsTheFirstProblem)
{
    struct Case
    {
        const char* label;
        std::string name;
        std::set<int> days;
        int start, end;
        std::optional<std::string> error;
        bool valid;
    };
    // The checks run in a set order, so an empty name is reported before missing days. Day 8 is
    // invalid yet has no message, so an empty validationError() does not by itself mean that a
    // rule is valid.
    const Case cases[] = {
        {"valid", "Night", {2}, 1320, 360, std::nullopt, true},
        {"blank name", "   ", {2}, 0, 60, "Enter a name for this schedule.", false},
        {"80 characters", std::string(80, 'x'), {2}, 0, 60, std::nullopt, true},
        {"81 characters", std::string(81, 'x'), {2}, 0, 60, "Name must be 80 characters or fewer.", false},
        {"80 accented characters", [] {
             // The text has 80 characters in 240 bytes, so it passes only if the limit counts
             // characters as a reader sees them.
             std::string s;
             for (int i = 0; i < 80; ++i)
                 s += "e\xCC\x81"; // e + combining acute: one character each
             return s;
         }(),
         {2}, 0, 60, std::nullopt, true},
        {"no days", "Night", {}, 0, 60, "Select at least one day of the week.", false},
        {"day out of range has no message", "Night", {8}, 0, 60, std::nullopt, false},
        {"end 1440", "Night", {2}, 0, 1440, "Times must be between 00:00 and 23:59.", false},
        {"negative start", "Night", {2}, -1, 60, "Times must be between 00:00 and 23:59.", false},
        {"equal times", "Night", {2}, 600, 600, "Start and end times must be different.", false},
        {"name wins over days", "", {}, 0, 60, "Enter a name for this schedule.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = rule(c.days, c.start, c.end);
        r.name = c.name;
        EXPECT_EQ(r.validationError(), c.error);
        EXPECT_EQ(r.isValid(), c.valid);
    }
}

TEST(WeeklyScheduleRuleTest, SanitizedClampsAndTrimsButKeepsIdentity)
{
    // Days outside 1 to 7 are removed, leaving 3, whereas minutes are pulled to the nearest limit:
    // -5 becomes 0 and 2000 becomes 1439.
    auto r = rule({0, 3, 9}, -5, 2000);
    r.name = "  Work\n";
    const auto clean = r.sanitized();
    EXPECT_EQ(clean.name, "Work");
    EXPECT_EQ(clean.weekdays, (std::set<int> {3}));
    EXPECT_EQ(clean.startMinute, 0);
    EXPECT_EQ(clean.endMinute, 1439);
    EXPECT_EQ(clean.id, r.id);
    EXPECT_EQ(clean.presetID, r.presetID);
}

TEST(WeeklyScheduleRuleTest, DailySegmentsLayOutEachDay)
{
    using S = WeeklyScheduleRule::Segment;
    // A segment may end at 1440, the exclusive end of its day, although a rule's own times stop at
    // 1439. The Saturday window splits there and goes on as day 1.
    EXPECT_EQ(rule({7}, 1320, 360).dailySegments(), (std::vector<S> {{7, 1320, 1440}, {1, 0, 360}}));
    // Ending at midnight leaves nothing for the next day, so no empty second segment is produced.
    EXPECT_EQ(rule({6}, 1320, 0).dailySegments(), (std::vector<S> {{6, 1320, 1440}}));
    EXPECT_EQ(rule({2, 4}, 480, 720).dailySegments(), (std::vector<S> {{2, 480, 720}, {4, 480, 720}}));
    // Equal times describe an empty window, not a full day.
    EXPECT_TRUE(rule({2}, 600, 600).dailySegments().empty());
}

TEST(WeeklyScheduleRuleTest, TextHelpers)
{
    EXPECT_EQ(WeeklyScheduleRule::formatMinute(75), "01:15");
    EXPECT_EQ(WeeklyScheduleRule::formatMinute(1439), "23:59");
    // 1440 is kept as 24:00 so that the end of a segment can be shown, while negative values are
    // raised to 00:00.
    EXPECT_EQ(WeeklyScheduleRule::formatMinute(1440), "24:00");
    EXPECT_EQ(WeeklyScheduleRule::formatMinute(-3), "00:00");
    EXPECT_EQ(WeeklyScheduleRule::weekdayShortLabel(1), "Sun");
    EXPECT_EQ(WeeklyScheduleRule::weekdayShortLabel(7), "Sat");
    // Numbers outside 1 to 7 give a question mark instead of failing.
    EXPECT_EQ(WeeklyScheduleRule::weekdayShortLabel(0), "?");
    EXPECT_EQ(WeeklyScheduleRule::weekdaySingleLetter(5), "T");
    EXPECT_EQ(WeeklyScheduleRule::weekdaySingleLetter(8), "?");
}

TEST(WeeklyScheduleRuleTest, JsonReadsHandEditedRulesAndRefusesIncompleteOnes)
{
    // Imitates editing by hand: the id is in lower case, weekday 2 appears twice and there is an
    // unknown "comment" key. Reading accepts all three, and the weekdays collapse to {2, 3}.
    const auto read = json::decode<WeeklyScheduleRule>(
        R"({"id":"5a0e4c3e-0000-4000-8000-000000000001","name":"Evening","enabled":true,)"
        R"("presetID":"5A0E4C3E-0000-4000-8000-0000000000AA","weekdays":[2,2,3],"startMinute":1320,)"
        R"("endMinute":360,"comment":"added by hand"})");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, rule({2, 3}, 1320, 360));

    const auto written = json::encode(*read);
    ASSERT_TRUE(written);
    // The id was read in lower case but is written in upper case.
    EXPECT_NE(written->find("\"5A0E4C3E-0000-4000-8000-000000000001\""), std::string::npos);
    EXPECT_EQ(json::decode<WeeklyScheduleRule>(*written), *read);

    // "enabled" is missing here; it is required, and its default does not fill the gap.
    EXPECT_FALSE(json::decode<WeeklyScheduleRule>(
        R"({"id":"5A0E4C3E-0000-4000-8000-000000000001","name":"E","presetID":"5A0E4C3E-0000-4000-8000-0000000000AA",)"
        R"("weekdays":[2],"startMinute":1,"endMinute":2})"));
    // Here startMinute is the string "1", which is not converted to a number.
    EXPECT_FALSE(json::decode<WeeklyScheduleRule>(
        R"({"id":"5A0E4C3E-0000-4000-8000-000000000001","name":"E","enabled":true,)"
        R"("presetID":"5A0E4C3E-0000-4000-8000-0000000000AA","weekdays":[2],"startMinute":"1","endMinute":2})"));
    // Reading does no range checks: an out-of-range minute is the users' business.
    EXPECT_TRUE(json::decode<WeeklyScheduleRule>(
        R"({"id":"5A0E4C3E-0000-4000-8000-000000000001","name":"E","enabled":true,)"
        R"("presetID":"5A0E4C3E-0000-4000-8000-0000000000AA","weekdays":[9],"startMinute":-4,"endMinute":5000})"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
