/*
 * Checks the schedule editor's logic without widgets, as plain calls whose results are compared. A
 * ScheduleDraftsModel holds the rules as the user edits them, while the caller keeps the stored
 * list and passes it to each edit; the edit returns the whole list to write, or nullopt when
 * nothing is to be written. After a write the caller hands the new list to reconcile(), so the
 * drafts follow it. The free functions turn drafts, stored rules and facts about the running
 * schedule into row texts, colours, overlap lines and the segments of the weekly strip.
 */
#include "ui/settings/ScheduleDraftsModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Weekdays count from 1 for Sunday to 7 for Saturday, and times are minutes after midnight. An end
// before the start runs into the next day: {6}, 1320, 360 is Friday 22:00 to Saturday 06:00. Each
// call draws a fresh id, so two rules made with the same arguments still differ; keep the returned
// rule if a test has to find it again.
WeeklyScheduleRule rule(const char* name, std::set<int> days, int start, int end, Uuid preset = Preset::quiet().id)
{
    WeeklyScheduleRule r;
    r.id = Uuid::random();
    r.name = name;
    r.presetID = preset;
    r.weekdays = std::move(days);
    r.startMinute = start;
    r.endMinute = end;
    return r;
}

const std::vector<Preset> builtIns = Preset::builtIns(false);

TEST(ScheduleDraftsModelTest, AddStoresANamedWeekdayRuleAtOnce)
{
    ScheduleDraftsModel model;
    model.load({});
    const auto stored = model.add(Uuid::random(), builtIns, {});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Schedule 1");
    EXPECT_EQ(stored[0].weekdays, WeeklyScheduleRule::weekdaySet());
    // The default hours are 09:00 to 17:00: 540 is 9 × 60 and 1020 is 17 × 60.
    EXPECT_EQ(stored[0].startMinute, 540);
    EXPECT_EQ(stored[0].endMinute, 1020);
    EXPECT_EQ(stored[0].presetID, Preset::quiet().id);
    EXPECT_TRUE(stored[0].enabled);
    // Without Quiet on offer the new rule runs Automatic.
    ScheduleDraftsModel other;
    other.load(stored);
    const auto second = other.add(Uuid::random(), {Preset::automatic()}, stored);
    EXPECT_EQ(second.back().name, "Schedule 2");
    EXPECT_EQ(second.back().presetID, Preset::automatic().id);
}

TEST(ScheduleDraftsModelTest, AddStopsAtThirtyTwoDrafts)
{
    ScheduleDraftsModel model;
    std::vector<WeeklyScheduleRule> stored;
    for (int i = 0; i < 31; ++i)
        stored.push_back(rule("R", {2}, i, i + 1));
    // One short of the limit: 31 rules are loaded, so a single add reaches 32 and closes the door.
    // Each rule lasts one minute, which keeps start and end different and so valid.
    model.load(stored);
    EXPECT_TRUE(model.canAdd());
    stored = model.add(Uuid::random(), builtIns, stored);
    EXPECT_FALSE(model.canAdd());
    // The returned list is ignored here: the model's own count falls to 31 at once, without
    // waiting for reconcile().
    model.remove(stored.front().id, stored);
    EXPECT_TRUE(model.canAdd());
}

TEST(ScheduleDraftsModelTest, InvalidDraftKeepsItsStoredCopyAndSurvivesOtherEdits)
{
    const WeeklyScheduleRule first = rule("Work", {2, 3}, 540, 1020);
    const WeeklyScheduleRule second = rule("Night", {6}, 1320, 360);
    const WeeklyScheduleRule third = rule("Gym", {7}, 600, 660);
    std::vector<WeeklyScheduleRule> stored {first, second, third};
    ScheduleDraftsModel model;
    model.load(stored);

    WeeklyScheduleRule cleared = second;
    // Blanks are trimmed before the name is checked, so two spaces count as no name. The draft
    // keeps them as typed, and the comparison below is with the untrimmed copy.
    cleared.name = "  ";
    EXPECT_EQ(model.commit(cleared, stored), std::nullopt) << "an invalid edit is not written";
    EXPECT_EQ(model.drafts()[1], cleared);

    // Moving another rule re-writes the stored copy of the invalid one in its own position.
    const auto moved = model.move(third.id, -1, stored);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, (std::vector<WeeklyScheduleRule> {first, third, second}));
    stored = *moved;
    model.reconcile(stored);
    EXPECT_EQ(model.drafts()[2], cleared) << "the draft the user is fixing survives the write-back";

    // A valid name is stored trimmed.
    WeeklyScheduleRule fixed = cleared;
    fixed.name = " Late ";
    const auto written = model.commit(fixed, stored);
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)[2].name, "Late");

    // Moving at either end does nothing.
    EXPECT_EQ(model.move(first.id, -1, stored), std::nullopt);
    EXPECT_EQ(model.move(second.id, +1, stored), std::nullopt);
    // A rule whose id is not among the drafts is refused even though its fields are valid, so
    // commit() cannot be used to add one.
    EXPECT_EQ(model.commit(rule("Stranger", {2}, 1, 2), stored), std::nullopt);
}

TEST(ScheduleDraftsModelTest, ReconcileDropsTheDraftOfARuleNoLongerStored)
{
    const WeeklyScheduleRule kept = rule("Kept", {2}, 60, 120);
    WeeklyScheduleRule dropped = rule("Dropped", {3}, 60, 120);
    ScheduleDraftsModel model;
    model.load({kept, dropped});
    // Without a day the draft is invalid, so the commit writes nothing and the edit lives only in
    // the model. Reconciling with a list that lacks the rule must still drop it, or an invalid
    // draft would outlive its rule.
    dropped.weekdays.clear();
    model.commit(dropped, {kept, dropped});
    model.reconcile({kept});
    EXPECT_EQ(model.drafts(), (std::vector<WeeklyScheduleRule> {kept}));

    // A never-valid stored rule has no valid copy: the next write drops it.
    WeeklyScheduleRule broken = rule("", {2}, 60, 60);
    model.load({kept, broken});
    EXPECT_EQ(model.validDrafts({kept, broken}), (std::vector<WeeklyScheduleRule> {kept}));
}

TEST(ScheduleDraftsModelTest, RowContextColoursFollowStoredPositions)
{
    std::vector<WeeklyScheduleRule> stored;
    for (int i = 0; i < 10; ++i)
        stored.push_back(rule("R", {2}, i, i + 1));
    const WeeklyScheduleRule unsaved = rule("New", {2}, 5, 6);
    std::vector<WeeklyScheduleRule> drafts = stored;
    // The unsaved draft at index 3 pushes the later ones down, so stored[9] is draft 10, the last
    // of eleven. Its colour still comes from stored index 9; draft index 10 would give the third
    // colour, indigo, and a rule would change colour while another is being added.
    drafts.insert(drafts.begin() + 3, unsaved);
    ScheduleRowFacts facts;
    facts.availablePresetIDs = presetIDs(builtIns);
    facts.activeRuleID = stored[9].id;
    // Rule 9 is both active and paused, rule 0 only paused: the two cases the row buttons must
    // tell apart.
    facts.pausedRuleIDs = {stored[9].id, stored[0].id};
    facts.conflictingRuleIDs = {stored[0].id};
    const auto ninth = scheduleRowContext(stored[9], drafts, stored, facts);
    EXPECT_EQ(ninth.color, ScheduleColor::teal) << "position 9 takes the second colour";
    EXPECT_TRUE(ninth.isActive);
    EXPECT_FALSE(ninth.canMoveDown);
    EXPECT_TRUE(ninth.canMoveUp);
    EXPECT_EQ(scheduleRowContext(unsaved, drafts, stored, facts).color, ScheduleColor::purple)
        << "an unstored draft takes its draft position";
    const auto first = scheduleRowContext(stored[0], drafts, stored, facts);
    EXPECT_FALSE(first.canMoveUp);
    EXPECT_TRUE(first.hasConflict);

    // Active and paused: only Pause; paused alone: Resume.
    EXPECT_TRUE(scheduleRowModel(stored[9], ninth).showPause);
    EXPECT_FALSE(scheduleRowModel(stored[9], ninth).showResume);
    EXPECT_TRUE(scheduleRowModel(stored[0], first).showResume);
}

TEST(ScheduleDraftsModelTest, RowTextsFollowTheDraft)
{
    ScheduleRowContext available;
    ScheduleRowContext missing;
    missing.presetAvailable = false;
    struct Case
    {
        const char* what;
        WeeklyScheduleRule rule;
        ScheduleRowContext context;
        std::string notice;
        bool overnight;
        bool dot;
    };
    WeeklyScheduleRule off = rule("Off", {2}, 60, 120);
    off.enabled = false;
    // A problem in the draft outranks a missing preset in the notice, as only one line is shown.
    // The dot follows other rules: it loses its colour when the rule is disabled or its preset is
    // missing, but keeps it for a bad name, day or time.
    const Case cases[] = {
        {"empty name", rule("", {2}, 60, 120), available, "Not saved — Enter a name for this schedule.", false, true},
        {"81 characters", rule(std::string(81, 'x').c_str(), {2}, 60, 120), available,
         "Not saved — Name must be 80 characters or fewer.", false, true},
        {"80 characters", rule(std::string(80, 'x').c_str(), {2}, 60, 120), available, "", false, true},
        {"no day", rule("A", {}, 60, 120), available, "Not saved — Select at least one day of the week.", false, true},
        {"equal times", rule("A", {2}, 480, 480), available, "Not saved — Start and end times must be different.", false,
         true},
        {"overnight", rule("A", {6}, 1320, 360), available, "", true, true},
        {"missing preset", rule("A", {2}, 60, 120), missing,
         "Preset is unavailable on this Mac — choose another preset to activate this schedule.", false, false},
        {"problem wins over missing preset", rule("", {2}, 60, 120), missing,
         "Not saved — Enter a name for this schedule.", false, false},
        {"disabled", off, available, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScheduleRowModel model = scheduleRowModel(c.rule, c.context);
        EXPECT_EQ(model.notice, c.notice);
        EXPECT_EQ(model.overnight, c.overnight);
        EXPECT_EQ(model.dotColored, c.dot);
    }
    // A rule without a name falls back to a general label, so the switch still has something to
    // announce.
    EXPECT_EQ(scheduleRowModel(rule("", {2}, 1, 2), available).enableLabel, "Enable schedule");
    EXPECT_EQ(scheduleRowModel(off, available).opacity, 0.6);
}

TEST(ScheduleDraftsModelTest, OverlapSummaryListsFourAndCountsTheRest)
{
    const WeeklyScheduleRule a = rule("Work", {2}, 540, 720);
    const WeeklyScheduleRule b = rule("Focus", {2}, 600, 700);
    std::vector<ScheduleConflict> conflicts;
    // Four conflicts name Work and Focus; the fifth points to an id that no rule has. With five,
    // that one is past the four lines and only counted. Erasing the first moves it to line index
    // 3, where its missing name shows as "Schedule".
    for (int i = 0; i < 5; ++i)
        conflicts.push_back({a.id, i == 4 ? Uuid::random() : b.id, 2, 540, 720});
    const auto five = overlapSummary(conflicts, {a, b});
    ASSERT_TRUE(five);
    EXPECT_EQ(five->title, "Overlapping schedules detected (5)");
    ASSERT_EQ(five->lines.size(), 4u);
    EXPECT_EQ(five->lines[0], "• Mon 09:00–12:00: Work overlaps Focus");
    EXPECT_EQ(five->more, "… and 1 more overlap(s).");
    conflicts.erase(conflicts.begin());
    EXPECT_EQ(overlapSummary(conflicts, {a, b})->more, std::nullopt);
    EXPECT_EQ(overlapSummary(conflicts, {a, b})->lines[3], "• Mon 09:00–12:00: Work overlaps Schedule")
        << "a rule no longer stored";
    EXPECT_EQ(overlapSummary({}, {a, b}), std::nullopt);
}

TEST(ScheduleDraftsModelTest, StatusLineWaitsForControl)
{
    const Uuid id = Uuid::random();
    const auto schedule = ActivationSource::weeklySchedule(id, "Work", WallTime {});
    EXPECT_EQ(scheduleStatusLine(schedule, std::nullopt, true)->text, "Active now: Work");
    // There are two ways to wait: the source is a schedule but the last argument is false, or the
    // source is manual while the second argument names a schedule. With neither there is no line
    // at all.
    EXPECT_FALSE(scheduleStatusLine(schedule, std::nullopt, true)->waiting);
    EXPECT_EQ(scheduleStatusLine(schedule, std::nullopt, false)->text, "Scheduled (waiting for control): Work");
    EXPECT_TRUE(scheduleStatusLine(ActivationSource::manualDefault(), schedule, true)->waiting);
    EXPECT_EQ(scheduleStatusLine(ActivationSource::manualDefault(), std::nullopt, true), std::nullopt);
    EXPECT_EQ(pausedLineText({id, "Work", {}, {}, true}), "Paused: Work");
    EXPECT_EQ(pausedLineText({id, "Work", {}, {}, false}), "Overridden: Work");
}

TEST(WeeklyOverviewStripModelTest, SegmentsSplitOvernightAndKeepPaletteByPosition)
{
    const std::vector<ScheduleColor> palette(schedulePalette.begin(), schedulePalette.end());
    WeeklyScheduleRule off = rule("Off", {2}, 60, 120);
    off.enabled = false;
    const WeeklyScheduleRule friday = rule("Fri", {6}, 1320, 360);
    const WeeklyScheduleRule saturday = rule("Sat", {7}, 1320, 0);
    const WeeklyScheduleRule gone = rule("Gone", {4}, 60, 120, Uuid::random());
    // The palette is matched to the position in the full list, before disabled rules and missing
    // presets are left out. Friday's rule is at index 1 and stays teal although nothing is drawn
    // for index 0. Its 1320 to 360 becomes 1320–1440 on day 6, suffix -0, and 0–360 on day 7,
    // suffix -1.
    const auto byDay = segmentsByDay({off, friday, saturday, gone}, presetIDs(builtIns), palette);
    EXPECT_FALSE(byDay.contains(2)) << "disabled";
    EXPECT_FALSE(byDay.contains(4)) << "preset missing";
    ASSERT_EQ(byDay.at(6).size(), 1u);
    EXPECT_EQ(byDay.at(6)[0], (ColoredSegment {friday.id.string() + "-0", 1320, 1440, ScheduleColor::teal}));
    ASSERT_EQ(byDay.at(7).size(), 2u);
    EXPECT_EQ(byDay.at(7)[0], (ColoredSegment {friday.id.string() + "-1", 0, 360, ScheduleColor::teal}));
    EXPECT_EQ(byDay.at(7)[1], (ColoredSegment {saturday.id.string() + "-0", 1320, 1440, ScheduleColor::indigo}));
    EXPECT_FALSE(byDay.contains(1)) << "ending at midnight spills nothing into Sunday";

    std::vector<WeeklyScheduleRule> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(rule("R", {3}, i * 10, i * 10 + 5));
    // The ninth rule is past the end of the palette and starts again at its first colour.
    EXPECT_EQ(segmentsByDay(nine, presetIDs(builtIns), palette).at(3)[8].color, ScheduleColor::blue);
}

TEST(WeeklyOverviewStripModelTest, ConflictRangesMergeWhenTheyTouch)
{
    const auto merged = [](std::vector<std::pair<int, int>> ranges) {
        std::vector<ScheduleConflict> conflicts;
        for (auto [start, end] : ranges)
            conflicts.push_back({Uuid::random(), Uuid::random(), 3, start, end});
        // The ids are random and differ between ranges, so merging can depend only on the day and
        // the minutes.
        return conflictsByDay(conflicts).at(3);
    };
    using R = std::vector<MinuteRange>;
    // The ranges come in unsorted and meet at 660, which is enough to join them. In the last case
    // 660 and 661 leave a minute between them, and they stay apart.
    EXPECT_EQ(merged({{660, 720}, {600, 660}}), (R {{600, 720}}));
    EXPECT_EQ(merged({{600, 660}, {630, 645}}), (R {{600, 660}}));
    EXPECT_EQ(merged({{600, 660}, {661, 720}}), (R {{600, 660}, {661, 720}}));
}

TEST(WeeklyOverviewStripModelTest, GeometryStaysOnTheBar)
{
    EXPECT_EQ(weekdayFromIsoDay(7), 1) << "Sunday";
    EXPECT_EQ(weekdayFromIsoDay(1), 2) << "Monday";
    EXPECT_EQ(weekdayFromIsoDay(6), 7) << "Saturday";
    EXPECT_DOUBLE_EQ(stripMarkerX(480, 0), 0);
    // On a bar 480 wide, minute 720 falls at 240 and the marker starts one before it, at 239. The
    // same sum gives -1 for minute 0 and about 478.7 for minute 1439, so both are held within 0
    // and 478.
    EXPECT_DOUBLE_EQ(stripMarkerX(480, 1439), 478);
    EXPECT_DOUBLE_EQ(stripMarkerX(480, 720), 239);
    EXPECT_DOUBLE_EQ(stripHourLabelX(480, 0), 8);
    EXPECT_DOUBLE_EQ(stripHourLabelX(480, 24), 472);
    EXPECT_DOUBLE_EQ(stripHourLabelX(480, 12), 240);
    // One minute is a third of a pixel at this width and is widened to 2 so that it can be seen;
    // eight hours take their true share, 160.
    EXPECT_DOUBLE_EQ(stripSpanWidth(480, 600, 601), 2);
    EXPECT_NEAR(stripSpanWidth(480, 540, 1020) / 480, (1020 - 540) / 1440.0, 1e-9);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
