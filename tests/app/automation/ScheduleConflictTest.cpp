/*
 * Checks how overlaps between weekly schedule rules are found. Rules give weekdays from 1 for
 * Sunday to 7 for Saturday and times in minutes after midnight; an end before the start runs into
 * the next day. detectConflicts() compares the rules day by day and returns each overlap with both
 * rule ids, the weekday and the shared minutes, in a fixed order that the tests rely on when they
 * index the result.
 */
#include "app/automation/WeeklyScheduleRule.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const Uuid presetA = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000A1");
const Uuid presetB = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000B1");

// Builds an enabled, named rule, so it takes part in the comparison unless a test changes it.
WeeklyScheduleRule rule(const char* id, std::set<int> days, int start, int end, Uuid preset = presetA)
{
    return WeeklyScheduleRule {Uuid::fromLiteral(id), "Rule", true, preset, std::move(days), start, end};
}

// Kept as text rather than Uuid because rule() and expectConflicts() parse it, and the last test
// joins it into an expected conflict id.
constexpr const char* idA = "00000000-0000-4000-8000-00000000000A";
constexpr const char* idB = "00000000-0000-4000-8000-00000000000B";
constexpr const char* idC = "00000000-0000-4000-8000-00000000000C";

struct Expected
{
    const char* first;
    const char* second;
    int weekday, start, end;
};

// Order matters, since entries are compared index by index. ASSERT_EQ leaves this helper on a size
// mismatch, which keeps the loop from reading past the end of `actual`.
void expectConflicts(const std::vector<ScheduleConflict>& actual, const std::vector<Expected>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i], (ScheduleConflict {Uuid::fromLiteral(expected[i].first), Uuid::fromLiteral(expected[i].second),
                                                expected[i].weekday, expected[i].start, expected[i].end}));
    }
}

TEST(ScheduleConflictTest, FindsOverlapsPerWeekday)
{
    struct Case
    {
        const char* label;
        std::vector<WeeklyScheduleRule> rules;
        std::vector<Expected> conflicts;
    };
    // An overlap runs from the later start to the earlier end: 540-1020 and 720-1080 share
    // 720-1020. Ends are exclusive, so a window ending at 1020 does not meet one starting there. A
    // 1320-360 window on day 2 covers 0-360 on day 3, and against 300-420 that leaves 300-360,
    // reported under day 3.
    const Case cases[] = {
        {"empty", {}, {}},
        {"single", {rule(idA, {2}, 540, 1020)}, {}},
        {"partial overlap", {rule(idA, {2}, 540, 1020), rule(idB, {2}, 720, 1080)}, {{idA, idB, 2, 720, 1020}}},
        {"touching windows", {rule(idA, {2}, 540, 1020), rule(idB, {2}, 1020, 1080)}, {}},
        {"spill-over into next day", {rule(idA, {2}, 1320, 360), rule(idB, {3}, 300, 420)}, {{idA, idB, 3, 300, 360}}},
        {"Saturday spills into Sunday", {rule(idA, {7}, 1320, 360), rule(idB, {1}, 0, 60)}, {{idA, idB, 1, 0, 60}}},
        {"identical on two days", {rule(idA, {2, 4}, 60, 120), rule(idB, {2, 4}, 60, 120)},
         {{idA, idB, 2, 60, 120}, {idA, idB, 4, 60, 120}}},
        {"three rules give every pair",
         {rule(idA, {2}, 0, 600), rule(idB, {2}, 100, 700), rule(idC, {2}, 200, 800)},
         {{idA, idB, 2, 100, 600}, {idA, idC, 2, 200, 600}, {idB, idC, 2, 200, 700}}},
        {"disabled or invalid rules take no part",
         {rule(idA, {2}, 0, 600), [] { auto r = rule(idB, {2}, 0, 600); r.enabled = false; return r; }(),
          [] { auto r = rule(idC, {2}, 0, 600); r.name = ""; return r; }()},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectConflicts(WeeklyScheduleRule::detectConflicts(c.rules, std::nullopt), c.conflicts);
    }
}

TEST(ScheduleConflictTest, OvernightAgainstAllDayGivesTwoSortedOverlapsEachDay)
{
    const auto conflicts = WeeklyScheduleRule::detectConflicts(
        {rule(idA, WeeklyScheduleRule::allWeekdays(), 1320, 360), rule(idB, WeeklyScheduleRule::allWeekdays(), 0, 1439)},
        std::nullopt);
    // Seven days with two overlaps each. The overnight rule covers 0-360 and 1320-1440 of each
    // day, and the other rule stops at 1439, so the late overlap ends there too.
    ASSERT_EQ(conflicts.size(), 14u);
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        // Results are sorted by weekday and then by start, so day 3, for example, sits at indexes
        // 4 and 5.
        const auto& early = conflicts[static_cast<std::size_t>(2 * (day - 1))];
        const auto& late = conflicts[static_cast<std::size_t>(2 * (day - 1) + 1)];
        EXPECT_EQ(std::tie(early.weekday, early.startMinute, early.endMinute), std::make_tuple(day, 0, 360));
        EXPECT_EQ(std::tie(late.weekday, late.startMinute, late.endMinute), std::make_tuple(day, 1320, 1439));
    }
}

TEST(ScheduleConflictTest, AvailablePresetsFilterCandidates)
{
    const std::vector<WeeklyScheduleRule> rules {rule(idA, {2}, 0, 600), rule(idB, {2}, 0, 600, presetB),
                                                 rule(idC, {2}, 0, 600)};
    // idB uses presetB, which is not in the set, so just the pair of idA and idC is left.
    expectConflicts(WeeklyScheduleRule::detectConflicts(rules, std::set<Uuid> {presetA}), {{idA, idC, 2, 0, 600}});
    // An empty set leaves no candidates, whereas std::nullopt turns the filter off.
    EXPECT_TRUE(WeeklyScheduleRule::detectConflicts(rules, std::set<Uuid> {}).empty());
}

TEST(ScheduleConflictTest, EqualStartsAreOrderedByIdText)
{
    // All three overlaps start at minute 0 on Monday, so only the id text orders them.
    const auto conflicts = WeeklyScheduleRule::detectConflicts(
        {rule(idC, {2}, 0, 600), rule(idB, {2}, 0, 300), rule(idA, {2}, 0, 100)}, std::nullopt);
    ASSERT_EQ(conflicts.size(), 3u);
    EXPECT_LT(conflicts[0].id(), conflicts[1].id());
    EXPECT_LT(conflicts[1].id(), conflicts[2].id());
    // The id joins both rule ids, the weekday, the start and the end. Within a pair the rules keep
    // their list order, so idB comes before idA here, and that text sorts ahead of the two pairs
    // beginning with idC.
    EXPECT_EQ(conflicts[0].id(), std::string(idB) + "-" + idA + "-2-0-100");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
