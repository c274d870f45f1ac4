#include "ConfigurationFixture.h"

#include "app/shell/HistoryStore.h"
#include "app/shell/LaunchJournal.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

class FanControllerLaunchTest : public testing::Test
{
protected:
    ConfigurationFixture fixture;
};

TEST_F(FanControllerLaunchTest, WithoutHardwareNothingIsWrittenAndNoJournalOrSafeModeExists)
{
    fixture.defaults.set(PreferenceValue {std::int64_t {5}}, LaunchJournal::startupCrashesKey);
    auto& controller = fixture.start(fixture.options(false), [](auto& d) { d.hotKeyBackend = nullptr; });
    EXPECT_EQ(controller.journal(), nullptr);
    EXPECT_FALSE(controller.safeMode());
    EXPECT_EQ(fixture.defaults.values().size(), 1u) << "only what the test stored";
    EXPECT_EQ(fixture.poller.polls, 0);
    EXPECT_FALSE(fixture.sleepWake.hasHandlers());
    EXPECT_EQ(fixture.hotKeys->installCalls, 0);
    EXPECT_EQ(controller.liveFans().size(), 2u) << "the initial reading is applied";
}

TEST_F(FanControllerLaunchTest, TwoStartupCrashesInARowStartInSafeMode)
{
    // The previous run crashed inside its start-up window, after one such crash before it.
    fixture.defaults.set(PreferenceValue {true}, LaunchJournal::runningKey);
    fixture.defaults.set(PreferenceValue {false}, LaunchJournal::steadyKey);
    fixture.defaults.set(PreferenceValue {std::int64_t {1}}, LaunchJournal::startupCrashesKey);
    fixture.defaults.set(PreferenceValue {true}, settingsKey::showAllSensors);
    fixture.storeModes({{0, constantMode(3000)}});

    auto& controller = fixture.start();
    EXPECT_TRUE(controller.safeMode());
    EXPECT_FALSE(controller.showAllSensors());
    EXPECT_FALSE(fixture.defaults.boolForKey(settingsKey::showAllSensors));
    EXPECT_TRUE(controller.requiresExplicitRestore());
    EXPECT_FALSE(fixture.defaults.objectForKey(settingsKey::requiresExplicitProfileRestore)) << "only in memory";
    EXPECT_TRUE(controller.isControlSuspended());
    EXPECT_TRUE(controller.modes().empty());
    EXPECT_EQ(controller.savedModes(), (std::map<FanId, FanMode> {{0, constantMode(3000)}}));

    // The safe-mode notice restores the saved modes as the user's choice.
    controller.setModes(controller.savedModes(), true, false);
    EXPECT_FALSE(controller.requiresExplicitRestore());
    EXPECT_FALSE(controller.isControlSuspended());
}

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
        auto& controller = local.start(local.options(true, false));
        EXPECT_EQ(controller.activePresetID(), c.expectedPreset);
        EXPECT_EQ(controller.activation().defaultPresetID, c.expectedPreset);
        EXPECT_EQ(controller.defaultCustomModes().has_value(), c.expectCustomDefault);
        EXPECT_TRUE(controller.modes().empty()) << "modes wait for the first restore";
    }
}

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
    fixture.tick(60);
    EXPECT_TRUE(controller.isControlSuspended());
    EXPECT_TRUE(controller.modes().empty());
}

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
        d.hotKeyBackend = nullptr;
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

    ChangeWatch watch([&] { controller.notificationLastError(); });
    fixture.notifications.lastError = "Notifications are off";
    fixture.notifications.reportStatusChange();
    EXPECT_TRUE(watch.fired);
    EXPECT_EQ(controller.notificationLastError(), "Notifications are off");

    fixture.controller.reset();
    fixture.notifications.reportStatusChange(); // the callback outlives the controller harmlessly
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
