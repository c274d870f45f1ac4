/*
 * Exercises the controller's setters against fake defaults, a fake poller, notifications and login
 * items, and checks what reaches the store, who is notified and which side effects run. A setter
 * writes its value even when it is unchanged, while observers hear about real changes and find the
 * store already updated by then. Structured settings are read back through loadJsonSetting() to
 * compare them with what was assigned. The remaining tests cover values the controller alters,
 * refuses or cannot store.
 */
#include "ConfigurationFixture.h"

#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

class FanControllerSettingsTest : public testing::Test
{
protected:
    ConfigurationFixture fixture;
};

// The preset and the weekdays are fixed, so the tests vary just the minutes. Every call makes a
// new random id, so a test that edits a rule has to copy it to keep its identity.
WeeklyScheduleRule schedule(int start, int end)
{
    WeeklyScheduleRule rule;
    rule.id = Uuid::random();
    rule.name = "Always";
    rule.presetID = Preset::quiet().id;
    rule.weekdays = WeeklyScheduleRule::allWeekdays();
    rule.startMinute = start;
    rule.endMinute = end;
    return rule;
}

TEST_F(FanControllerSettingsTest, EqualAssignmentWritesButDoesNotNotify)
{
    auto& controller = fixture.start();
    const int pollsBefore = fixture.poller.rediscoveries;

    // Removes the stored value first, so that finding false afterwards proves a write took place
    // although the controller already held false.
    fixture.defaults.set(std::nullopt, settingsKey::showAllSensors);
    ChangeWatch same([&] { controller.showAllSensors(); });
    controller.setShowAllSensors(false);
    EXPECT_FALSE(same.fired);
    EXPECT_EQ(fixture.defaults.objectForKey(settingsKey::showAllSensors), PreferenceValue {false}) << "written anyway";
    EXPECT_EQ(fixture.poller.rediscoveries, pollsBefore + 1) << "and its side effect ran";

    // An observer of a change finds the store already written.
    std::optional<PreferenceValue> seenByObserver;
    // The store is read inside the change callback, so the value seen is the one present at the
    // moment of notification and not one written later.
    auto token = observeChanges([&] { controller.unit(); },
                                [&] { seenByObserver = fixture.defaults.objectForKey(settingsKey::unit); });
    controller.setUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(seenByObserver, PreferenceValue {std::string("fahrenheit")});
}

TEST_F(FanControllerSettingsTest, IntervalIsWrittenAsAssignedAndNaNAlwaysCountsAsAChange)
{
    auto& controller = fixture.start();
    // A value of 4 is stored as it is, and the timer follows it: advancing by 4 seconds gives
    // exactly one more poll.
    controller.setUpdateInterval(4);
    EXPECT_EQ(fixture.defaults.doubleForKey(settingsKey::updateInterval), 4) << "not snapped";
    const int polls = fixture.poller.polls;
    fixture.tick(4);
    EXPECT_EQ(fixture.poller.polls, polls + 1);

    // NaN is already in place before the watch starts. As NaN never compares equal to itself,
    // assigning it again still looks like a change and fires the watch.
    controller.setUpdateInterval(std::nan(""));
    ChangeWatch watch([&] { controller.updateInterval(); });
    controller.setUpdateInterval(std::nan(""));
    EXPECT_TRUE(watch.fired);
}

TEST_F(FanControllerSettingsTest, MenuBarLayoutKeepsTheLegacyKeysInStep)
{
    auto& controller = fixture.start();
    MenuBarConfig config;
    config.showIcon = false;
    config.fanIndex = 1;
    config.customSensorID = "smc:Ts0P";
    // One assignment has to update four entries: the encoded layout and the three separate keys
    // for icon, fan and sensor, which must not drift apart.
    controller.setMenuBarConfig(config);
    EXPECT_FALSE(fixture.defaults.boolForKey(settingsKey::menuBarShowsIcon));
    EXPECT_EQ(fixture.defaults.integerForKey(settingsKey::menuBarFanIndex), 1);
    EXPECT_EQ(fixture.defaults.stringForKey(settingsKey::menuBarSensorID), "smc:Ts0P");
    EXPECT_EQ(loadJsonSetting<MenuBarConfig>(fixture.defaults, settingsKey::menuBarConfig), config);
}

TEST_F(FanControllerSettingsTest, OnlyNormalPopoverLayoutsAreStored)
{
    auto& controller = fixture.start();
    PopoverConfig messy;
    // A layout with a single section that also hides the automatic preset. The normalized form
    // must appear both in memory and in the store, so the two agree after a reload.
    messy.sections = {PopoverConfig::Section::presets};
    messy.hiddenPresetIDs = {Preset::automatic().id};
    controller.setPopoverConfig(messy);
    EXPECT_EQ(controller.popoverConfig(), messy.normalized());
    EXPECT_EQ(loadJsonSetting<PopoverConfig>(fixture.defaults, settingsKey::popoverConfig), messy.normalized());
}

TEST_F(FanControllerSettingsTest, RenamingAScheduleKeepsItsPauseAndMovingItForgetsIt)
{
    auto& controller = fixture.start();
    // Minutes 0 to 1439 on all weekdays span the whole day (24 × 60 = 1440 minutes), so an
    // occurrence is current whenever the test runs and there is something to pause.
    const WeeklyScheduleRule rule = schedule(0, 1439);
    controller.setWeeklySchedules({rule});
    controller.pauseCurrentScheduleOccurrence(rule.id);
    ASSERT_TRUE(controller.activation().pausedScheduleOccurrences.count(rule.id));
    ASSERT_TRUE(fixture.defaults.objectForKey(settingsKey::scheduleOverrides));

    WeeklyScheduleRule renamed = rule;
    renamed.name = "Renamed";
    controller.setWeeklySchedules({renamed});
    EXPECT_TRUE(controller.activation().pausedScheduleOccurrences.count(rule.id));

    WeeklyScheduleRule moved = renamed;
    // Moving the start from 0 to 1 makes it a different occurrence even though the id is the same,
    // so the pause no longer applies. A new name alone leaves the times untouched and keeps it.
    moved.startMinute = 1;
    controller.setWeeklySchedules({moved});
    EXPECT_FALSE(controller.activation().pausedScheduleOccurrences.count(rule.id));
    EXPECT_FALSE(fixture.defaults.objectForKey(settingsKey::scheduleOverrides)) << "both tables empty: key removed";
}

TEST_F(FanControllerSettingsTest, AnEnabledAlertRuleAsksForPermission)
{
    auto& controller = fixture.start();
    AlertRule rule = AlertRule::defaultFanFault();
    // Disabled first, to show that storing a rule does not by itself ask the user for permission;
    // enabling it does, once.
    rule.enabled = false;
    controller.setAlertRules({rule});
    EXPECT_EQ(fixture.notifications.authorizationRequests, 0);
    rule.enabled = true;
    controller.setAlertRules({rule});
    EXPECT_EQ(fixture.notifications.authorizationRequests, 1);
}

TEST_F(FanControllerSettingsTest, LaunchAtLoginOnlyInChannelsThatAllowIt)
{
    auto& controller = fixture.start();
    controller.setLaunchAtLogin(true);
    EXPECT_TRUE(controller.launchAtLogin());
    // From here the login item service refuses. The controller reports the text with its own
    // prefix and goes on showing the state the service really has, which is still enabled.
    fixture.loginItems.error = "Permission denied";
    controller.setLaunchAtLogin(false);
    EXPECT_EQ(controller.lastError(), "Launch at login: Permission denied");
    EXPECT_TRUE(controller.launchAtLogin()) << "the service's real state";

    for (const auto channel : {AppConfiguration::Channel::development, AppConfiguration::Channel::test}) {
        ConfigurationFixture local;
        // Enabled in the service beforehand, so the false read below shows that these channels
        // ignore the real state. Setting it makes no call and reports no error.
        local.loginItems.enabled = true;
        auto& isolated = local.start(local.options(), [&](auto& d) { d.channel = channel; });
        EXPECT_FALSE(isolated.launchAtLogin());
        isolated.setLaunchAtLogin(true);
        EXPECT_EQ(local.loginItems.calls, 0);
        EXPECT_FALSE(isolated.lastError());
    }
}

TEST_F(FanControllerSettingsTest, AValueThatCannotBeEncodedLeavesTheStoredSettingAlone)
{
    auto& controller = fixture.start();
    MenuBarConfig config;
    config.fanIndex = 1;
    controller.setMenuBarConfig(config);
    const auto stored = fixture.defaults.objectForKey(settingsKey::menuBarConfig);

    Preset broken;
    broken.name = "Broken";
    // Infinity has no JSON representation, so a library containing this mode cannot be encoded.
    broken.modes = {{0, constantMode(std::numeric_limits<double>::infinity())}};
    // A good preset is saved first, so there is a stored library that the failed write could have
    // damaged.
    controller.savePreset(std::nullopt, "Fine", {{0, constantMode(3000)}}, false);
    const auto presets = fixture.defaults.objectForKey(settingsKey::presets);
    controller.savePreset(std::nullopt, "Broken", broken.modes, false);
    EXPECT_EQ(fixture.defaults.objectForKey(settingsKey::presets), presets) << "the saved library is kept";
    EXPECT_EQ(fixture.defaults.objectForKey(settingsKey::menuBarConfig), stored);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
