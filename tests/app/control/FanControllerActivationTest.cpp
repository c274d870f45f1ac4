/*
 * Runs a FanController on the fakes of ConfigurationFixture and checks who decides the fans: the
 * manual default, an application rule or a temporary override. The tests set rules, report which
 * applications run, let the controller evaluate, and then read its activation source, active
 * preset and modes. Where commands matter, they empty the fake helper's list of sent lines first
 * and look at what was added. The last tests use a fake workspace to check when the running
 * applications are read and when they are observed.
 */
#include "ConfigurationFixture.h"
#include "fakes/FakeWorkspaceSource.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Lines = std::vector<std::string>;

class FanControllerActivationTest : public testing::Test
{
protected:
    // Each call draws a new random id, so a test that compares the source with the rule, or sets
    // the same rule again, has to keep the returned object. The bundle id is the one
    // editorRunning() reports, which is what makes the rule match.
    AppTriggerRule editorRule(const Uuid& presetID)
    {
        AppTriggerRule rule;
        rule.id = Uuid::random();
        rule.name = "Editor";
        rule.presetID = presetID;
        rule.bundleIDs = {"org.example.editor"};
        return rule;
    }
    // Replaces the whole list of running applications, so false means that nothing runs at all.
    void editorRunning(FanController& controller, bool running)
    {
        std::vector<RunningAppInfo> apps;
        if (running)
            apps.push_back(RunningAppInfo {"org.example.editor", "Editor", 42, std::nullopt});
        controller.setRunningAppsForTesting(apps, std::nullopt);
    }

    ConfigurationFixture fixture;
};

TEST_F(FanControllerActivationTest, WhileSuspendedARuleChangesNothing)
{
    auto& controller = fixture.start(fixture.options(true, false));
    // The editor runs before the rule is set, so the rule has a match from the start and the
    // suspension alone holds it back.
    editorRunning(controller, true);
    controller.setAppTriggers({editorRule(Preset::fullBlast().id)});
    EXPECT_TRUE(controller.modes().empty());
    EXPECT_TRUE(controller.activationSource().isManualDefault());
    EXPECT_TRUE(controller.pausedSchedules().empty());
}

TEST_F(FanControllerActivationTest, ARuleTakesOverAndTheUsersModesComeBackExactly)
{
    auto& controller = fixture.start();
    // Hand-made modes set by a rule's fallback earlier, so no manual default is recorded yet.
    controller.setModes({{0, constantMode(3000)}}, false, false);
    fixture.main.runUntilIdle();
    // Without this the later check would prove little: the modes found in defaultCustomModes()
    // must have been recorded by the rule taking over.
    ASSERT_FALSE(controller.defaultCustomModes());

    const AppTriggerRule rule = editorRule(Preset::fullBlast().id);
    controller.setAppTriggers({rule});
    editorRunning(controller, true);
    controller.evaluateActivation();
    EXPECT_EQ(controller.activationSource(), ActivationSource::appTrigger(rule.id, rule.name));
    EXPECT_EQ(controller.activePresetID(), Preset::fullBlast().id);
    EXPECT_EQ(controller.defaultCustomModes(), (std::map<FanId, FanMode> {{0, constantMode(3000)}}));
    EXPECT_FALSE(fixture.defaults.objectForKey(settingsKey::activePreset)) << "a rule's choice is never saved";

    // Throws away the lines sent so far, so that an "AUTO 1" found below belongs to the return and
    // not to the start or the takeover.
    fixture.helper.takeSent();
    editorRunning(controller, false);
    controller.evaluateActivation();
    EXPECT_TRUE(controller.activationSource().isManualDefault());
    // The recorded modes name fan 0 only. Fan 1 was driven by the rule's preset in between, so it
    // comes back as automatic and needs a command of its own.
    EXPECT_EQ(controller.modes(), (std::map<FanId, FanMode> {{0, constantMode(3000)}, {1, automaticMode}}));
    const Lines sent = fixture.helper.takeSent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "AUTO 1"), sent.end()) << "fans missing from the modes go back";
}

TEST_F(FanControllerActivationTest, AManualChoiceHoldsAMatchingRuleBackUntilItStopsMatching)
{
    auto& controller = fixture.start();
    const AppTriggerRule rule = editorRule(Preset::fullBlast().id);
    controller.setAppTriggers({rule});
    editorRunning(controller, true);
    controller.evaluateActivation();
    ASSERT_EQ(controller.activePresetID(), Preset::fullBlast().id);

    // Choosing a preset by hand while the rule matches suppresses that rule by its id. The next
    // evaluation still finds the editor running and must leave the choice alone.
    controller.apply(Preset::quiet(), true);
    EXPECT_TRUE(controller.activation().suppressedAppRuleIDs.count(rule.id));
    controller.evaluateActivation();
    EXPECT_EQ(controller.activePresetID(), Preset::quiet().id);

    // The rule has to be seen not matching once. This evaluation with no editor running ends the
    // suppression, and the editor's return then counts as a new match.
    editorRunning(controller, false);
    controller.evaluateActivation();
    editorRunning(controller, true);
    controller.evaluateActivation();
    EXPECT_EQ(controller.activePresetID(), Preset::fullBlast().id) << "a new match applies again";
}

TEST_F(FanControllerActivationTest, ASwitchWaitsForAFansConfirmedReturnToAutomatic)
{
    auto& controller = fixture.startControlling({{0, constantMode(3000)}});
    // The fan has to be reported as forced, and the tick lets the controller read that, before its
    // return to automatic needs a confirmation.
    fixture.poller.reading.fans[0].isForced = true;
    fixture.tick();
    // Set before the modes change, so the helper keeps back its reply to "AUTO 0" and the return
    // stays unconfirmed.
    fixture.helper.holding = true;
    controller.setModes({{0, automaticMode}}, true, false); // "AUTO 0" is out, unanswered
    fixture.helper.takeSent();

    const AppTriggerRule rule = editorRule(Preset::fullBlast().id);
    editorRunning(controller, true);
    controller.setAppTriggers({rule});
    // While the reply is out, the rule is only pending: the current source and preset stay as they
    // were, and the waiting source is reported separately.
    EXPECT_EQ(controller.pendingActivationSource(), ActivationSource::appTrigger(rule.id, rule.name));
    EXPECT_TRUE(controller.activationSource().isManualDefault());
    EXPECT_NE(controller.activePresetID(), Preset::fullBlast().id);

    // Holding ends first, so commands sent by the switch itself are not kept back in turn.
    // releaseAll() then delivers the reply that was waiting.
    fixture.helper.holding = false;
    fixture.helper.releaseAll();
    fixture.main.runUntilIdle();
    EXPECT_EQ(controller.activePresetID(), Preset::fullBlast().id) << "applied once the reply confirmed it";
    EXPECT_FALSE(controller.pendingActivationSource());
}

TEST_F(FanControllerActivationTest, OverridesAndPausesOnlyActWhenThereIsSomethingToDo)
{
    auto& controller = fixture.startControlling({{0, constantMode(2500)}});
    controller.setAppTriggers({editorRule(Preset::fullBlast().id)});
    editorRunning(controller, true);
    controller.evaluateActivation();
    ASSERT_FALSE(controller.activationSource().isManualDefault());
    // A copy, taken so that the occurrences can be compared before and after the call.
    const auto paused = controller.activation().pausedScheduleOccurrences;
    controller.pauseCurrentScheduleOccurrence(std::nullopt);
    EXPECT_EQ(controller.activation().pausedScheduleOccurrences, paused) << "an app rule is in charge";

    fixture.helper.takeSent();
    // No override was ever applied. The helper's list was emptied just above, so a single command
    // from a needless evaluation would show.
    controller.cancelTemporaryOverride();
    EXPECT_EQ(fixture.helper.takeSent(), Lines {}) << "no override: nothing re-evaluated";
}

TEST_F(FanControllerActivationTest, AnExpiredOverrideReturnsToTheManualDefault)
{
    auto& controller = fixture.startControlling({{0, constantMode(2500)}});
    controller.applyTemporary(Preset::fullBlast(),
                              TemporaryOverride::Deadline {fixture.main.clock().wallNow() + std::chrono::minutes(5)});
    EXPECT_EQ(controller.activationSource(), ActivationSource::temporaryOverride());
    EXPECT_EQ(controller.activePresetID(), Preset::fullBlast().id);

    // Five minutes are 300 seconds, so 301 lands one second after the deadline.
    fixture.tick(301);
    EXPECT_FALSE(controller.temporaryOverride());
    EXPECT_TRUE(controller.activationSource().isManualDefault());
    EXPECT_EQ(controller.modes().at(0), constantMode(2500));
}

// A known source decides by itself. With an unknown one, mains power gives ac, a battery
// percentage without mains gives battery, and neither gives no bucket at all. The threshold is 20:
// 80 percent is battery and 10 percent is lowBattery, but 10 percent on mains is still ac.
TEST_F(FanControllerActivationTest, PowerBucketFollowsTheSnapshot)
{
    const struct
    {
        SystemSnapshot::PowerSource source;
        bool onAC;
        std::optional<std::int64_t> percent;
        std::optional<PowerSourceRules::Bucket> expected;
    } cases[] = {
        {SystemSnapshot::PowerSource::unknown, false, std::nullopt, std::nullopt},
        {SystemSnapshot::PowerSource::unknown, true, std::nullopt, PowerSourceRules::Bucket::ac},
        {SystemSnapshot::PowerSource::unknown, false, 80, PowerSourceRules::Bucket::battery},
        {SystemSnapshot::PowerSource::battery, false, 10, PowerSourceRules::Bucket::lowBattery},
        {SystemSnapshot::PowerSource::ac, false, 10, PowerSourceRules::Bucket::ac},
    };
    for (const auto& c : cases) {
        ConfigurationFixture local;
        // The reading is set before the start, so the controller begins with the power state of
        // this row.
        local.poller.reading.stats.powerSource = c.source;
        local.poller.reading.stats.onACPower = c.onAC;
        local.poller.reading.stats.batteryPercent = c.percent;
        auto& controller = local.start(local.options(true, false));
        PowerSourceRules rules;
        rules.lowBatteryThreshold = 20;
        rules.lowBatteryPresetID = Preset::quiet().id;
        controller.setPowerSourceRules(rules);
        EXPECT_EQ(controller.currentPowerBucket(), c.expected);
    }
}

TEST_F(FanControllerActivationTest, CopyingThePowerRuleCopiesAnEmptySlotToo)
{
    auto& controller = fixture.start();
    PowerSourceRules rules;
    rules.batteryPresetID = Preset::quiet().id;
    controller.setPowerSourceRules(rules);
    // The battery slot holds a preset and the slot copied over it is empty, so the copy has to
    // clear it rather than skip it.
    controller.copyPowerSourceRule(true);
    EXPECT_FALSE(controller.powerSourceRules().batteryPresetID);
    // Looks at the stored rules as well, since a cleared slot must also be cleared for the next
    // launch.
    EXPECT_TRUE(loadJsonSetting<PowerSourceRules>(fixture.defaults, settingsKey::powerSourceRules)->batteryPresetID == std::nullopt);
}

TEST_F(FanControllerActivationTest, WakingRereadsTheRunningApplications)
{
    auto workspace = std::make_shared<FakeWorkspaceSource>();
    // The fixture hands over the dependencies before it builds the controller, which is the moment
    // to put in a workspace that the test can still change.
    auto& controller = fixture.start(fixture.options(), [&](FanController::Dependencies& dependencies) {
        dependencies.workspace = workspace;
    });
    const AppTriggerRule rule = editorRule(Preset::fullBlast().id);
    controller.setAppTriggers({rule});
    fixture.main.runUntilIdle();
    ASSERT_TRUE(controller.activationSource().isManualDefault());

    // The editor started while the machine slept, and the workspace never said so.
    fixture.sleepWake.sleep();
    workspace->applications = {{"org.example.editor", "Editor", 42, std::nullopt, ActivationPolicy::regular}};
    // No notice is sent after the list changed, so waking itself has to cause the new read.
    fixture.sleepWake.wake();
    fixture.main.runUntilIdle();
    EXPECT_EQ(controller.activationSource(), ActivationSource::appTrigger(rule.id, rule.name));
}

TEST_F(FanControllerActivationTest, RunningApplicationsAreFollowedOnlyWhileARuleOrAnOverrideReadsThem)
{
    auto workspace = std::make_shared<FakeWorkspaceSource>();
    auto& controller = fixture.start(fixture.options(), [&](FanController::Dependencies& dependencies) {
        dependencies.workspace = workspace;
    });
    fixture.main.runUntilIdle();
    EXPECT_TRUE(workspace->observers.empty());
    EXPECT_EQ(workspace->reads, 0); // nothing reads them: the desktop need not list processes

    AppTriggerRule rule = editorRule(Preset::fullBlast().id);
    controller.setAppTriggers({rule});
    fixture.main.runUntilIdle();
    EXPECT_EQ(workspace->observers.size(), 1u);
    // The same rule with the same id, only disabled. It no longer needs the applications, so the
    // observer has to go.
    rule.enabled = false;
    controller.setAppTriggers({rule});
    fixture.main.runUntilIdle();
    EXPECT_TRUE(workspace->observers.empty());

    // The editor started while nobody followed: the override still sees it running.
    workspace->applications = {{"org.example.editor", "Editor", 42, std::nullopt, ActivationPolicy::regular}};
    // Matches the workspace entry in bundle id, name and number, so the override finds its process
    // still running and does not end at once.
    const TrackedAppProcess editor {"org.example.editor", "Editor", 42, std::nullopt};
    controller.applyTemporary(Preset::quiet(), TemporaryOverride::UntilAppQuits {editor});
    fixture.main.runUntilIdle();
    EXPECT_TRUE(controller.temporaryOverride());
    EXPECT_EQ(workspace->observers.size(), 1u);

    // The list is emptied before the notice goes out, so a read made in answer to it finds the
    // editor gone and ends the override.
    workspace->applications.clear();
    workspace->notify(WorkspaceSource::Notice::didTerminateApplication);
    fixture.main.runUntilIdle();
    EXPECT_FALSE(controller.temporaryOverride());
    // There is no override left to cancel, and the one rule is disabled. Nothing reads the
    // applications any more, and after the next evaluation the observer must be gone.
    controller.cancelTemporaryOverride();
    fixture.main.runUntilIdle();
    fixture.main.advanceBy(std::chrono::seconds(5)); // a tick re-evaluates
    EXPECT_TRUE(workspace->observers.empty());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
