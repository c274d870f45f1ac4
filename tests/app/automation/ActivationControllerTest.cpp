/*
 * Tests how the activation controller picks a preset from its rules, the running apps, the clock
 * and the power state. The fixture holds one input with two app rules, a weekly schedule and power
 * rules, and each test changes just what it needs before calling evaluate(). That call both
 * returns a result and updates the controller, so many tests call it several times and the order
 * of the calls matters. The remaining tests cover restoring, pruning and resetting the held state,
 * and its JSON form.
 */
#include "app/automation/ActivationController.h"

#include "platform/json/JsonCodec.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;
using Bucket = PowerSourceRules::Bucket;

// Adding 10 keeps the suffix at two digits, which the twelve-digit last group needs: preset(1)
// ends in 11. This holds for n from 0 to 89.
Uuid preset(int n)
{
    return Uuid::fromLiteral("00000000-0000-4000-8000-0000000000" + std::to_string(10 + n));
}

// One preset for each possible source, so that a wrong choice shows up as a different ID.
const Uuid overridePreset = preset(1), renderPreset = preset(2), editorPreset = preset(3), schedulePreset = preset(4),
           acPreset = preset(5), batteryPreset = preset(6), lowPreset = preset(7), basePreset = preset(8);
const Uuid renderRuleID = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000A1");
const Uuid editorRuleID = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000A2");
const Uuid scheduleID = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000B1");

class ActivationControllerTest : public ::testing::Test
{
protected:
    // Sets up rules that could all apply at once; which of them do depends on the apps, time and
    // power bucket a test chooses.
    ActivationControllerTest()
    {
        // Listed first, so it wins over the editor rule when both match. It needs its app only to
        // be running, the editor rule needs its app in front.
        AppTriggerRule render {renderRuleID, "Render", true, renderPreset, {"org.render"}, {}, AppTriggerRule::MatchMode::running};
        AppTriggerRule editor {editorRuleID, "Editor", true, editorPreset, {"org.editor"}, {}, AppTriggerRule::MatchMode::frontmost};
        m_input.appTriggers = {render, editor};
        // Monday 09:00-17:00; the tests' clock stands at Monday 2026-06-15 10:00 in Berlin.
        m_input.weeklySchedules = {WeeklyScheduleRule {scheduleID, "Office", true, schedulePreset, {2}, 540, 1020}};
        // Copies of the input share this pointer, so they must not outlive the fixture.
        m_input.calendar = &m_calendar;
        m_input.wallNow = at(10, 0);
        m_input.powerRules = PowerSourceRules {true, acPreset, batteryPreset, 20, lowPreset};
        // A preset that is absent from this set counts as deleted. Tests erase IDs from it to make
        // a rule unusable.
        m_input.availablePresetIDs = {overridePreset, renderPreset, editorPreset, schedulePreset,
                                      acPreset,       batteryPreset, lowPreset,   basePreset};
    }

    // Gives a Berlin wall time in June 2026, on Monday the 15th unless another day is passed.
    WallTime at(int hour, int minute, int day = 15) const { return *m_calendar.lenientDate({1, 2026, 6, day, hour, minute, 0}); }

    // Uses the bundle ID as the display name too. The launch date is unknown unless given.
    static RunningAppInfo app(const std::string& bundleID, std::int32_t pid = 100, std::optional<WallTime> launched = std::nullopt)
    {
        return RunningAppInfo {bundleID, bundleID, pid, launched};
    }

    Calendar m_calendar = *Calendar::inTimeZone("Europe/Berlin");
    ActivationController::Input m_input;
    ActivationController m_controller;
};

// Walks down the order of precedence: override, app rule, schedule, power rule, baseline. A
// candidate whose preset is deleted is passed over and the next one gets its turn.
TEST_F(ActivationControllerTest, PrecedenceFromOverrideDownToBaseline)
{
    struct Case
    {
        const char* label;
        bool withOverride;
        std::vector<std::string> running;
        std::optional<std::string> front;
        WallTime now;
        // Empty means that the power state is unknown, so no power rule can apply.
        std::optional<Bucket> bucket;
        std::set<Uuid> gone; // presets deleted
        ActivationSource source;
        std::optional<Uuid> desired;
    };
    // The Office window runs from minute 540 to 1020. 10:00 is minute 600 and lies inside it,
    // 20:00 is minute 1200 and lies outside.
    const WallTime office = at(10, 0), evening = at(20, 0);
    const auto renderSource = ActivationSource::appTrigger(renderRuleID, "Render");
    const Case cases[] = {
        {"override beats everything", true, {"org.render"}, "org.editor", office, Bucket::ac, {},
         ActivationSource::temporaryOverride(), overridePreset},
        {"app rule beats schedule and power", false, {"org.render"}, std::nullopt, office, Bucket::ac, {}, renderSource,
         renderPreset},
        {"earlier running rule beats later frontmost rule", false, {"org.render", "org.editor"}, "org.editor", office,
         std::nullopt, {}, renderSource, renderPreset},
        {"frontmost rule", false, {"org.editor"}, "org.editor", office, std::nullopt, {},
         ActivationSource::appTrigger(editorRuleID, "Editor"), editorPreset},
        {"frontmost rule in the back does not match", false, {"org.editor"}, "org.other", office, Bucket::battery, {},
         ActivationSource::weeklySchedule(scheduleID, "Office", at(17, 0)), schedulePreset},
        {"rule with deleted preset is passed over", false, {"org.render"}, std::nullopt, office, std::nullopt,
         {renderPreset}, ActivationSource::weeklySchedule(scheduleID, "Office", at(17, 0)), schedulePreset},
        {"deleted override preset falls through", true, {}, std::nullopt, evening, Bucket::ac, {overridePreset},
         ActivationSource::powerSource(Bucket::ac), acPreset},
        {"schedule outside its window", false, {}, std::nullopt, evening, Bucket::battery, {},
         ActivationSource::powerSource(Bucket::battery), batteryPreset},
        {"low battery", false, {}, std::nullopt, evening, Bucket::lowBattery, {}, ActivationSource::powerSource(Bucket::lowBattery),
         lowPreset},
        {"power preset deleted gives the baseline", false, {}, std::nullopt, evening, Bucket::ac, {acPreset},
         ActivationSource::manualDefault(), basePreset},
        {"unknown power state gives the baseline", false, {}, std::nullopt, evening, std::nullopt, {},
         ActivationSource::manualDefault(), basePreset},
        {"deleted baseline gives no preset", false, {}, std::nullopt, evening, std::nullopt, {basePreset},
         ActivationSource::manualDefault(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new controller for each case, because evaluate() leaves state behind that would carry
        // over into the next one.
        ActivationController controller;
        controller.defaultPresetID = basePreset;
        // The deadline is an hour ahead of the case's clock, so only a deleted preset can put the
        // override out of play.
        if (c.withOverride)
            controller.temporaryOverride = TemporaryOverride {overridePreset, "Boost", TemporaryOverride::Deadline {c.now + 1h}};
        // Works on a copy, so that presets erased here are back for the next case.
        auto input = m_input;
        input.runningApps.clear();
        for (const auto& bundleID : c.running)
            input.runningApps.push_back(app(bundleID));
        input.frontmostBundleID = c.front;
        input.wallNow = c.now;
        input.powerBucket = c.bucket;
        for (const auto& id : c.gone)
            input.availablePresetIDs.erase(id);
        const auto result = controller.evaluate(input);
        EXPECT_EQ(result.source, c.source);
        EXPECT_EQ(result.desiredPresetID, c.desired);
        EXPECT_EQ(controller.currentSource, c.source);
        // The rule IDs name only the rule that won. Under the override both are empty, although
        // the render app runs and the schedule's window is open.
        EXPECT_EQ(result.activeAppRuleID.has_value(), std::holds_alternative<ActivationSource::AppTrigger>(c.source.value));
        EXPECT_EQ(result.activeScheduleRuleID.has_value(),
                  std::holds_alternative<ActivationSource::WeeklySchedule>(c.source.value));
        // Losing to something of higher rank must not suppress an app rule; that is kept for a
        // choice made by hand.
        EXPECT_FALSE(controller.suppressedAppRuleIDs.contains(renderRuleID));
    }
}

// An override tied to an app lasts while the same process runs: the bundle ID and pid must match
// and the launch dates must lie less than 2 s apart. 1.5 s still counts as the same process, 2 s
// does not. If either launch date is unknown, the bundle ID and pid decide alone.
TEST_F(ActivationControllerTest, OverrideWaitingForAnAppEndsWithThatProcessInstance)
{
    const WallTime launched = at(8, 0);
    struct Case
    {
        const char* label;
        std::vector<RunningAppInfo> running;
        // The launch date stored in the override, as opposed to the one reported for the running
        // app.
        std::optional<WallTime> trackedLaunch;
        bool alive;
    };
    const Case cases[] = {
        {"same process", {app("org.render", 7, launched)}, launched, true},
        {"launch dates 1.5 s apart", {app("org.render", 7, launched + 1500ms)}, launched, true},
        {"launch dates 2 s apart", {app("org.render", 7, launched + 2s)}, launched, false},
        {"relaunched with a new pid", {app("org.render", 8, launched)}, launched, false},
        {"launch date unknown here", {app("org.render", 7)}, launched, true},
        {"launch date unknown there", {app("org.render", 7, launched + 1h)}, std::nullopt, true},
        {"other app with the same pid", {app("org.other", 7, launched)}, launched, false},
        {"nothing runs", {}, launched, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ActivationController controller;
        controller.temporaryOverride = TemporaryOverride {
            overridePreset, "Boost", TemporaryOverride::UntilAppQuits {{"org.render", "Render", 7, c.trackedLaunch}}};
        auto input = m_input;
        // Without app rules, a running org.render can matter only through the override.
        input.appTriggers.clear();
        input.runningApps = c.running;
        const auto result = controller.evaluate(input);
        // The three results move together: a dead process ends the override, removes it from the
        // controller and reports the expiry in the same call.
        EXPECT_EQ(result.source == ActivationSource::temporaryOverride(), c.alive);
        EXPECT_EQ(controller.temporaryOverride.has_value(), c.alive);
        EXPECT_EQ(result.expiredTemporary, !c.alive);
    }
}

TEST_F(ActivationControllerTest, DeadlineOverrideEndsAtItsDateAndReportsExpiryOnce)
{
    // The deadline equals the fixture's clock, which shows that an override has already ended at
    // its exact date.
    m_controller.temporaryOverride = TemporaryOverride {overridePreset, "Boost", TemporaryOverride::Deadline {at(10, 0)}};
    // With the schedule gone and no apps or power bucket set, only the baseline is left.
    m_input.weeklySchedules.clear();
    const auto first = m_controller.evaluate(m_input);
    EXPECT_TRUE(first.expiredTemporary);
    EXPECT_EQ(first.source, ActivationSource::manualDefault());
    // No default preset was set, so the baseline has nothing to offer.
    EXPECT_FALSE(first.desiredPresetID);
    EXPECT_FALSE(m_controller.temporaryOverride);
    // The first call removed the override, so there is nothing left to expire.
    EXPECT_FALSE(m_controller.evaluate(m_input).expiredTemporary);
}

TEST_F(ActivationControllerTest, OverriddenAppRuleWaitsUntilItsAppRunsAgain)
{
    m_input.runningApps = {app("org.render")};
    m_controller.suppressedAppRuleIDs = {renderRuleID}; // the user chose by hand while it matched
    // The suppressed rule is skipped and the Office schedule takes over. The second call shows
    // that the hold lasts as long as the app keeps running.
    EXPECT_EQ(m_controller.evaluate(m_input).activeScheduleRuleID, scheduleID);
    EXPECT_EQ(m_controller.evaluate(m_input).activeScheduleRuleID, scheduleID);

    m_input.runningApps.clear();
    // One evaluation without the app is what lifts the suppression; had the app returned before
    // it, the controller could not have noticed the gap.
    m_controller.evaluate(m_input);
    EXPECT_TRUE(m_controller.suppressedAppRuleIDs.empty());

    // With the hold gone, the new process triggers the rule again and beats the schedule.
    m_input.runningApps = {app("org.render", 101)};
    EXPECT_EQ(m_controller.evaluate(m_input).activeAppRuleID, renderRuleID);
}

TEST_F(ActivationControllerTest, ManualChoiceHoldsThePowerRuleUntilTheBucketChanges)
{
    // After the Office window, so that the power rule is the highest one that could apply.
    m_input.wallNow = at(20, 0);
    m_input.powerBucket = Bucket::ac;
    m_controller.defaultPresetID = basePreset;
    m_controller.suppressedPowerBucket = Bucket::ac;
    // Marks the bucket as already seen, so the first evaluation does not take it for a change that
    // would end the hold.
    m_controller.lastObservedPowerBucket = Bucket::ac;

    EXPECT_EQ(m_controller.evaluate(m_input).desiredPresetID, basePreset);
    m_input.powerBucket = std::nullopt; // unknown for a moment: nothing changes
    EXPECT_EQ(m_controller.evaluate(m_input).desiredPresetID, basePreset);
    // A real change of bucket ends the hold, and the battery rule applies at once.
    m_input.powerBucket = Bucket::battery;
    EXPECT_EQ(m_controller.evaluate(m_input).desiredPresetID, batteryPreset);
    // Going back to AC does not bring the old hold back: the rule now applies where the baseline
    // did before.
    m_input.powerBucket = Bucket::ac;
    EXPECT_EQ(m_controller.evaluate(m_input).desiredPresetID, acPreset);
}

TEST_F(ActivationControllerTest, PausedAndSuppressedOccurrencesAreListedAndLapse)
{
    const Uuid laterID = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000B2");
    // Runs from 08:00 to 12:00, so at 10:00 it overlaps Office and both windows are open.
    m_input.weeklySchedules.push_back(WeeklyScheduleRule {laterID, "Focus", true, basePreset, {2}, 480, 720});
    m_controller.pausedScheduleOccurrences[scheduleID] = at(17, 0);
    m_controller.suppressedScheduleOccurrences[laterID] = at(23, 0); // later than the 12:00 end

    // Both open schedules are held, one paused and one suppressed, so the baseline is used.
    const auto held = m_controller.evaluate(m_input);
    EXPECT_EQ(held.source, ActivationSource::manualDefault());
    // The listed date is the earlier of the hold's date and the window's end: Focus is held until
    // 23:00 but shows 12:00. The last flag is true for a pause and false for a suppression.
    const std::vector<PausedScheduleInfo> expected {
        {scheduleID, "Office", schedulePreset, at(17, 0), true},
        {laterID, "Focus", basePreset, at(12, 0), false},
    };
    EXPECT_EQ(held.pausedSchedules, expected);

    // Once the suppression's date passes it is dropped; the schedule, if still running, applies.
    m_controller.suppressedScheduleOccurrences[laterID] = at(11, 0);
    // The clock stands exactly at the suppression's date, which already counts as passed. Focus
    // still runs until 12:00 and so takes effect.
    m_input.wallNow = at(11, 0);
    const auto resumed = m_controller.evaluate(m_input);
    EXPECT_EQ(resumed.activeScheduleRuleID, laterID);
    EXPECT_FALSE(m_controller.suppressedScheduleOccurrences.contains(laterID));
    EXPECT_EQ(resumed.pausedSchedules.size(), 1u);

    // Disabling a rule lifts its hold.
    m_input.weeklySchedules[0].enabled = false;
    // The hold is dropped during evaluation, not at the moment the rule is disabled.
    m_controller.evaluate(m_input);
    EXPECT_TRUE(m_controller.pausedScheduleOccurrences.empty());
}

TEST_F(ActivationControllerTest, StoredHoldsRestoreOnlyWhileCurrentAndPruneOnEdits)
{
    const Uuid otherID = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000B2");
    const Uuid goneID = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000B3");
    // The first map holds the pauses, the second the suppressions. The Office schedule is in both
    // on purpose.
    const ActivationController::PersistedScheduleOverrides stored {
        {{scheduleID, at(17, 0)}, {goneID, at(17, 0)}},
        {{scheduleID, at(18, 0)}, {otherID, at(12, 0)}},
    };
    // At 10:00 none of the dates has passed. The unknown ID is dropped because it is not among the
    // given rules, and Office, held twice, keeps only its pause.
    m_controller.restoreScheduleOverrides(stored, at(10, 0), {scheduleID, otherID});
    EXPECT_EQ(m_controller.pausedScheduleOccurrences, (std::map<Uuid, WallTime> {{scheduleID, at(17, 0)}}));
    EXPECT_EQ(m_controller.suppressedScheduleOccurrences, (std::map<Uuid, WallTime> {{otherID, at(12, 0)}}));

    // By 23:00 every stored date has passed. Both maps end up empty, so restoring replaces what
    // was there before and does not add to it.
    m_controller.restoreScheduleOverrides(stored, at(23, 0), {scheduleID, otherID, goneID});
    EXPECT_TRUE(m_controller.pausedScheduleOccurrences.empty());
    EXPECT_TRUE(m_controller.suppressedScheduleOccurrences.empty());

    m_controller.restoreScheduleOverrides(stored, at(10, 0), {scheduleID, otherID});
    // The first set names the rules that still exist, the second those whose times changed. A hold
    // survives only if its rule is in the first and not in the second.
    m_controller.pruneScheduleState({scheduleID, otherID}, {}); // a rename only
    EXPECT_EQ(m_controller.persistedScheduleOverrides().paused.size(), 1u);
    m_controller.pruneScheduleState({scheduleID, otherID}, {scheduleID}); // its minutes changed
    EXPECT_TRUE(m_controller.pausedScheduleOccurrences.empty());
    EXPECT_EQ(m_controller.suppressedScheduleOccurrences.size(), 1u);
    m_controller.pruneScheduleState({scheduleID}, {}); // the other rule was deleted
    EXPECT_TRUE(m_controller.suppressedScheduleOccurrences.empty());
}

TEST_F(ActivationControllerTest, ResetForgetsEverything)
{
    m_controller.defaultPresetID = basePreset;
    m_controller.suppressedPowerBucket = Bucket::ac;
    m_controller.pausedScheduleOccurrences[scheduleID] = at(17, 0);
    m_input.runningApps = {app("org.render")};
    // Lets the render rule win first, so that the current source differs from its default and the
    // reset has something to undo.
    m_controller.evaluate(m_input);
    m_controller.reset();
    // Compares with a newly built controller, so that state left over from the evaluation shows up
    // as well as the fields set here.
    EXPECT_EQ(m_controller, ActivationController {});
    EXPECT_EQ(m_controller.currentSource, ActivationSource::manualDefault());
}

// Each map is written as one flat array in which IDs and dates take turns. Dates are seconds from
// the reference date and may have a fraction. The lower-case b1 in the ID comes out as B1.
TEST(PersistedScheduleOverridesTest, JsonAlternatesUuidAndDate)
{
    const Uuid id = Uuid::fromLiteral("00000000-0000-4000-8000-0000000000b1");
    const ActivationController::PersistedScheduleOverrides overrides {{{id, wallTimeFromReferenceSeconds(100.5)}}, {}};
    const auto text = json::encode(overrides);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"paused":["00000000-0000-4000-8000-0000000000B1",100.5],"suppressed":[]})");
    EXPECT_EQ(json::decode<ActivationController::PersistedScheduleOverrides>(*text), overrides);

    // Three malformed inputs: the second key is missing, an ID has no date after it, and a date
    // stands where an ID belongs. Each must fail as a whole and not give a partial result.
    for (const char* bad : {R"({"paused":[]})", R"({"paused":["00000000-0000-4000-8000-0000000000B1"],"suppressed":[]})",
                            R"({"paused":[100.5,"00000000-0000-4000-8000-0000000000B1"],"suppressed":[]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(json::decode<ActivationController::PersistedScheduleOverrides>(bad));
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
