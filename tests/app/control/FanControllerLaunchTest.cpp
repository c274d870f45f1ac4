/*
 * Starts controllers from stored preferences and checks what a launch restores, holds back or
 * leaves untouched. The stored values are put in place before start, because the launch reads them
 * there; options switch hardware and automatic start, and a callback can replace dependencies.
 * Simulated time then runs past the start-up window or the wait for a first window. The modes the
 * controller shows and the commands the helper gets are checked separately, since they can differ
 * while a decision is pending.
 */
#include "ConfigurationFixture.h"

#include "app/shell/HistoryStore.h"
#include "app/shell/LaunchJournal.h"
#include "fakes/FakeWorkspaceSource.h"

#include <algorithm>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

class FanControllerLaunchTest : public testing::Test
{
protected:
    ConfigurationFixture fixture;
};

TEST_F(FanControllerLaunchTest, WithoutHardwareNothingIsWrittenAndNoJournalOrSafeModeExists)
{
    // Five is well above the two crashes that lead to safe mode with hardware, so its absence
    // shows that the stored count has no effect here.
    fixture.defaults.set(PreferenceValue {std::int64_t {5}}, LaunchJournal::startupCrashesKey);
    auto& controller = fixture.start(fixture.options(false), [](auto& d) { d.hotKeyBackend = nullptr; });
    EXPECT_EQ(controller.journal(), nullptr);
    EXPECT_FALSE(controller.safeMode());
    EXPECT_EQ(fixture.defaults.values().size(), 1u) << "only what the test stored";
    EXPECT_EQ(fixture.poller.polls, 0);
    EXPECT_FALSE(fixture.sleepWake.hasHandlers());
    EXPECT_EQ(fixture.hotKeys->installCalls, 0);
    // The two fans cannot come from polling, as the poller was not asked once.
    EXPECT_EQ(controller.liveFans().size(), 2u) << "the initial reading is applied";
}

TEST_F(FanControllerLaunchTest, DeeplyNestedStoredSettingsReadAsUnreadable)
{
    // The brackets balance, so depth is the only trouble: 150000 levels could exhaust the stack of
    // a parser that calls itself for each level.
    const std::string deep = std::string(150000, '[') + std::string(150000, ']');
    for (const auto key : {settingsKey::menuBarConfig, settingsKey::presets, settingsKey::modes, settingsKey::alertRules})
        fixture.defaults.set(PreferenceValue {PreferenceData {deep}}, key);
    auto& controller = fixture.start();
    EXPECT_TRUE(controller.customPresets().empty());
    EXPECT_TRUE(controller.modes().empty());
    // An unreadable setting falls back to its default, which for alert rules is one rule and not
    // an empty list.
    ASSERT_EQ(controller.alertRules().size(), 1u) << "the default fan-fault rule";
}

TEST_F(FanControllerLaunchTest, TwoStartupCrashesInARowStartInSafeMode)
{
    // The previous run crashed inside its start-up window, after one such crash before it.
    fixture.defaults.set(PreferenceValue {true}, LaunchJournal::runningKey);
    // Running still true means the last run never ended properly, and steady false that it stopped
    // inside the window. Added to the stored count of 1, that makes two in a row.
    fixture.defaults.set(PreferenceValue {false}, LaunchJournal::steadyKey);
    fixture.defaults.set(PreferenceValue {std::int64_t {1}}, LaunchJournal::startupCrashesKey);
    fixture.defaults.set(PreferenceValue {true}, settingsKey::showAllSensors);
    fixture.storeModes({{0, constantMode(3000)}});

    auto& controller = fixture.start();
    EXPECT_TRUE(controller.safeMode());
    EXPECT_FALSE(controller.showAllSensors());
    // The display setting is reset in the store too, while the need for an explicit restore is not
    // written, so it does not carry over to the next launch through that key.
    EXPECT_FALSE(fixture.defaults.boolForKey(settingsKey::showAllSensors));
    EXPECT_TRUE(controller.requiresExplicitRestore());
    EXPECT_FALSE(fixture.defaults.objectForKey(settingsKey::requiresExplicitProfileRestore)) << "only in memory";
    EXPECT_TRUE(controller.isControlSuspended());
    // Nothing is in force, but the stored modes are not lost: savedModes still holds 3000 RPM for
    // fan 0.
    EXPECT_TRUE(controller.modes().empty());
    EXPECT_EQ(controller.savedModes(), (std::map<FanId, FanMode> {{0, constantMode(3000)}}));

    // The safe-mode notice restores the saved modes as the user's choice.
    controller.setModes(controller.savedModes(), true, false);
    EXPECT_FALSE(controller.requiresExplicitRestore());
    EXPECT_FALSE(controller.isControlSuspended());
}

// With no stored preset the saved modes themselves become the default. Text that is no identifier
// is not treated like a missing one: neither a preset nor the saved modes become the default then.
TEST_F(FanControllerLaunchTest, SavedProfileBecomesTheManualDefault)
{
    const struct
    {
        const char* name;
        std::optional<std::string> activePreset;
        std::optional<Uuid> expectedPreset;
        bool expectCustomDefault;
    } cases[] = {
        {"no active preset: the saved modes", std::nullopt, std::nullopt, true},
        {"a preset", Preset::quiet().id.string(), Preset::quiet().id, false},
        {"text that is no identifier", "not-a-uuid", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationFixture local;
        local.storeModes({{0, constantMode(3000)}});
        if (c.activePreset)
            local.defaults.set(PreferenceValue {*c.activePreset}, settingsKey::activePreset);
        // Automatic start is off, so no restore runs and the defaults can be seen while the modes
        // are still empty.
        auto& controller = local.start(local.options(true, false));
        EXPECT_EQ(controller.activePresetID(), c.expectedPreset);
        EXPECT_EQ(controller.activation().defaultPresetID, c.expectedPreset);
        EXPECT_EQ(controller.defaultCustomModes().has_value(), c.expectCustomDefault);
        EXPECT_TRUE(controller.modes().empty()) << "modes wait for the first restore";
    }
}

// Launches twice with the same saved mode. Without the stored flag, 3000 RPM goes out right after
// VERSION; with it, the modes stay empty and control stays suspended.
TEST_F(FanControllerLaunchTest, FirstRestorePutsSavedModesBackOnceAndThenOnlyCopiesTheSuspension)
{
    fixture.storeModes({{0, constantMode(3000)}});
    auto& controller = fixture.start();
    EXPECT_FALSE(controller.isControlSuspended());
    EXPECT_EQ(controller.modes(), (std::map<FanId, FanMode> {{0, constantMode(3000)}}));
    EXPECT_EQ(fixture.helper.takeSent(), (std::vector<std::string> {"VERSION", "SET 0 3000"}));

    ConfigurationFixture waiting;
    waiting.defaults.set(PreferenceValue {true}, settingsKey::requiresExplicitProfileRestore);
    waiting.storeModes({{0, constantMode(3000)}});
    auto& held = waiting.start();
    EXPECT_TRUE(held.isControlSuspended());
    EXPECT_TRUE(held.modes().empty());
}

TEST_F(FanControllerLaunchTest, WithoutAutomaticStartControlStaysSuspended)
{
    fixture.storeModes({{0, constantMode(3000)}});
    auto& controller = fixture.start(fixture.options(true, false));
    // A minute is long enough for a restore that was merely late to show itself.
    fixture.tick(60);
    EXPECT_TRUE(controller.isControlSuspended());
    EXPECT_TRUE(controller.modes().empty());
}

// A crash before the steady mark counts towards safe mode, so the boundary is tested on both
// sides: not set at 29 seconds, set at 30.
TEST_F(FanControllerLaunchTest, TheStartupWindowEndsAfterThirtySeconds)
{
    auto& controller = fixture.start();
    ASSERT_NE(controller.journal(), nullptr);
    EXPECT_FALSE(fixture.defaults.boolForKey(LaunchJournal::steadyKey));
    fixture.main.advanceBy(std::chrono::seconds(29));
    EXPECT_FALSE(fixture.defaults.boolForKey(LaunchJournal::steadyKey));
    fixture.main.advanceBy(std::chrono::seconds(1));
    EXPECT_TRUE(fixture.defaults.boolForKey(LaunchJournal::steadyKey));
}

// At 31 seconds the mark would have been due. Writing it after the controller is gone would make a
// run that ended early look steady.
TEST_F(FanControllerLaunchTest, TheSteadyMarkOfAControllerThatIsGoneDoesNothing)
{
    fixture.start();
    fixture.controller.reset();
    fixture.main.advanceBy(std::chrono::seconds(31));
    EXPECT_FALSE(fixture.defaults.boolForKey(LaunchJournal::steadyKey));
}

TEST_F(FanControllerLaunchTest, TestChannelWithHardwareMakesNoLiveHotKeysAndKeepsHistoryInMemory)
{
    int liveBackends = 0;
    auto& controller = fixture.start(fixture.options(), [&](auto& d) {
        d.channel = AppConfiguration::Channel::test;
        // With no backend supplied, the live factory below is the one that could be called; its
        // counter shows that the test channel leaves it alone.
        d.hotKeyBackend = nullptr;
        // The directory is not expected to exist, so saving there would fail and leave an error.
        // No error after the flush points to history that stays in memory.
        d.historyFile = std::filesystem::path("/nonexistent/history-v1.json");
        d.makeLiveHotKeyBackend = [&] {
            ++liveBackends;
            return std::shared_ptr<HotKeyBackend>();
        };
    });
    EXPECT_EQ(liveBackends, 0);
    controller.historyStore().flushAsync();
    EXPECT_FALSE(controller.historyLastError());
}

TEST_F(FanControllerLaunchTest, CollaboratorStatusReachesTrackedStateOnTheMainQueue)
{
    fixture.notifications.status = NotificationPermissionStatus::denied;
    auto& controller = fixture.start();
    EXPECT_EQ(controller.notificationPermissionStatus(), NotificationPermissionStatus::denied);

    // The watch notes what its function reads and fires when that changes. The fake's new error
    // becomes visible through the status report, which makes the controller update its tracked
    // state.
    ChangeWatch watch([&] { controller.notificationLastError(); });
    fixture.notifications.lastError = "Notifications are off";
    fixture.notifications.reportStatusChange();
    EXPECT_TRUE(watch.fired);
    EXPECT_EQ(controller.notificationLastError(), "Notifications are off");

    fixture.controller.reset();
    fixture.notifications.reportStatusChange(); // the callback outlives the controller harmlessly
}

// A launch paints its window before it walks the process list. Rules that read the running
// applications settle once a window is on screen, or once the wait runs out; the fans get only
// what the rules decide with the list in hand, never the saved modes first. Without such a rule
// nothing waits.
TEST_F(FanControllerLaunchTest, RulesOnRunningApplicationsSettleOnceAWindowIsOnScreen)
{
    using Lines = std::vector<std::string>;
    // Rows differ in what goes out before and after the wait. In the second, silence is followed
    // by the saved 3000 RPM because the rule finds no editor. In the last, 3000 goes out at once
    // although the editor is running, since no rule asks about it.
    const struct
    {
        const char* name;
        bool rule;
        bool editorRunning;
        bool windowShown; // else the wait runs out
        Lines setsBefore;
        bool fullBlastAfter;
        Lines setsAfter; // when not at full blast
    } cases[] = {
        {"the rule matches", true, true, true, {}, true, {}},
        {"the rule does not match", true, false, true, {}, false, {"SET 0 3000"}},
        {"no window comes: the wait runs out", true, true, false, {}, true, {}},
        {"no rule reads them", false, true, true, {"SET 0 3000"}, false, {}},
    };
    // Drops VERSION and other lines, so the rows compare speeds alone.
    const auto sets = [](const Lines& sent) {
        Lines result;
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(result),
                     [](const std::string& line) { return line.rfind("SET ", 0) == 0; });
        return result;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationFixture local;
        // The test keeps its own share of the source, so it can count the reads afterwards.
        auto workspace = std::make_shared<FakeWorkspaceSource>();
        if (c.editorRunning)
            workspace->applications = {{"org.example.editor", "Editor", 42, std::nullopt, ActivationPolicy::regular}};
        AppTriggerRule rule;
        rule.id = Uuid::random();
        rule.name = "Editor";
        rule.presetID = Preset::fullBlast().id;
        rule.bundleIDs = {"org.example.editor"};
        if (c.rule)
            local.store(settingsKey::appTriggers, std::vector<AppTriggerRule>{rule});
        local.storeModes({{0, constantMode(3000)}});
        FanController::Options options = local.options();
        options.readsRunningAppsOnceDisplayed = true;
        auto& controller = local.start(options, [&](FanController::Dependencies& d) { d.workspace = workspace; });
        local.tick(1); // the helper answers, readings come: still no window
        EXPECT_EQ(workspace->reads, 0) << "nothing walks the process list before a window is on screen";
        // The saved modes show even in the rows where their SET is held back, so this check cannot
        // tell whether a command went out; the next one does.
        EXPECT_EQ(controller.modes(), (std::map<FanId, FanMode>{{0, constantMode(3000)}})) << "the saved modes show";
        EXPECT_EQ(sets(local.helper.takeSent()), c.setsBefore);

        if (c.windowShown) {
            controller.setLiveDisplay(1, true);
            local.main.runUntilIdle();
        } else {
            // Letting the full limit pass is the other way out of the wait: the rules settle
            // although no window was ever shown.
            local.tick(std::chrono::duration<double>(FanController::runningAppsDeferralLimit).count());
        }
        // The process list is read exactly when a rule needs it; the last row leaves it unread
        // even with a window on screen.
        EXPECT_EQ(workspace->reads > 0, c.rule);
        const Lines after = sets(local.helper.takeSent());
        if (c.fullBlastAfter) {
            EXPECT_EQ(controller.activationSource(), ActivationSource::appTrigger(rule.id, rule.name));
            EXPECT_EQ(controller.activePresetID(), Preset::fullBlast().id);
            // The exact full-blast speeds are left open: some SET must have gone out, and none may
            // carry the saved 3000 RPM for fan 0.
            EXPECT_FALSE(after.empty());
            EXPECT_EQ(std::count(after.begin(), after.end(), "SET 0 3000"), 0) << "no saved speed on the way";
        } else {
            // When no rule takes over, the manual default stays the source. The last row expects
            // an empty list here, because its speed went out before the window and must not be
            // repeated.
            EXPECT_TRUE(controller.activationSource().isManualDefault());
            EXPECT_EQ(after, c.setsAfter);
        }
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
