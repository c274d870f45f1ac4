/*
 * Checks how controller settings are read from and written to a preferences store. Each loading
 * test puts raw values into an in-memory store, some of them malformed or out of range, and
 * compares the loaded settings with the expected repair. Most go through load(), which registers
 * the defaults first; the saved profile and the schedule overrides are read directly. The last
 * test covers writing, where a value that cannot be encoded must not replace the stored one.
 */
#include "app/control/ControllerSettings.h"

#include <gtest/gtest.h>

#include "platform/settings/MemoryPreferencesStore.h"

#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Wraps the bytes as PreferenceData. The type matters: the same characters stored as a std::string
// are not accepted for a JSON setting.
PreferenceValue data(const std::string& text) { return PreferenceData {text}; }

// Equality in which NaN matches itself.
bool sameValue(const std::optional<PreferenceValue>& a, const PreferenceValue& b)
{
    // NaN compares unequal to itself, so plain == would fail for the stored NaN interval. Both
    // sides are checked for double first because std::get throws on another alternative.
    if (a && std::holds_alternative<double>(*a) && std::holds_alternative<double>(b)
        && std::isnan(std::get<double>(*a)) && std::isnan(std::get<double>(b)))
        return true;
    return a == b;
}

// The encoding result is dereferenced unchecked, so this is for values that are known to encode.
template <class T>
PreferenceValue jsonData(const T& value)
{
    return data(*json::encode(value));
}

// The id is random on every call, so two rules with the same times still count as different ones.
// Times are minutes of the day, up to 1439.
WeeklyScheduleRule schedule(int start, int end = 600)
{
    WeeklyScheduleRule rule;
    rule.id = Uuid::random();
    rule.name = "Work";
    rule.presetID = Preset::quiet().id;
    rule.weekdays = {2, 3};
    rule.startMinute = start;
    rule.endMinute = end;
    return rule;
}

// The random id lets a test tell which of several similar bindings survived loading.
GlobalShortcutBinding binding(ShortcutAction action, ShortcutModifiers modifiers, std::uint32_t keyCode = 31)
{
    GlobalShortcutBinding result;
    result.id = Uuid::random();
    result.action = action;
    result.keyCode = keyCode;
    result.modifiers = modifiers;
    return result;
}

class ControllerSettingsTest : public testing::Test
{
protected:
    // Defaults are registered after the test has filled the store, so this also relies on
    // registration leaving stored values in place.
    ControllerSettings load()
    {
        registerControllerDefaults(store);
        return loadControllerSettings(store);
    }
    // Starts empty in every test, because the framework builds a new fixture object for each one.
    MemoryPreferencesStore store;
};

TEST_F(ControllerSettingsTest, EmptyStoreLoadsTheDefaults)
{
    const ControllerSettings loaded = load();
    EXPECT_EQ(loaded, ControllerSettings {});
    EXPECT_EQ(loaded.alertRules, std::vector<AlertRule> {AlertRule::defaultFanFault()});
    // With no layout stored, the default equals what migration gives for these legacy values.
    EXPECT_EQ(loaded.menuBarConfig, MenuBarConfig::migrated(true, 0, "cpu.avg"));
    EXPECT_TRUE(store.values().empty()); // loading writes nothing back
}

TEST_F(ControllerSettingsTest, PlainValuesLoadByTheirRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Two kinds of repair show here. The update interval snaps to a permitted step, so 4 becomes 3
    // and 0 becomes 0.5, while the chart interval is limited to 0.5 … 10 and keeps 4 as it is.
    // Values that are not finite give 2 in both, so infinity does not end up at the upper limit of
    // 10. For the alert rules a readable empty list is respected, but unreadable data brings back
    // the default rule.
    const struct
    {
        const char* name;
        std::string_view key;
        PreferenceValue stored;
        std::function<bool(const ControllerSettings&)> check;
    } cases[] = {
        {"unit exact", settingsKey::unit, std::string("fahrenheit"),
         [](const auto& s) { return s.unit == TemperatureUnit::fahrenheit; }},
        {"unit capitalised", settingsKey::unit, std::string("Fahrenheit"),
         [](const auto& s) { return s.unit == TemperatureUnit::celsius; }},
        {"interval snaps 4 to 3", settingsKey::updateInterval, 4.0, [](const auto& s) { return s.updateInterval == 3; }},
        {"interval 0 gives 0.5", settingsKey::updateInterval, 0.0, [](const auto& s) { return s.updateInterval == 0.5; }},
        {"interval NaN gives 2", settingsKey::updateInterval, nan, [](const auto& s) { return s.updateInterval == 2; }},
        {"interval as integer", settingsKey::updateInterval, std::int64_t {5}, [](const auto& s) { return s.updateInterval == 5; }},
        {"chart 0.1 gives 0.5", settingsKey::chartRefreshInterval, 0.1,
         [](const auto& s) { return s.chartRefreshInterval == 0.5; }},
        {"chart 25 gives 10", settingsKey::chartRefreshInterval, 25.0,
         [](const auto& s) { return s.chartRefreshInterval == 10; }},
        {"chart infinity gives 2", settingsKey::chartRefreshInterval, inf,
         [](const auto& s) { return s.chartRefreshInterval == 2; }},
        {"chart kept between", settingsKey::chartRefreshInterval, 4.0,
         [](const auto& s) { return s.chartRefreshInterval == 4; }},
        {"alert rules empty list stays empty", settingsKey::alertRules, data("[]"),
         [](const auto& s) { return s.alertRules.empty(); }},
        {"alert rules not JSON", settingsKey::alertRules, data("\x01\x02not json"),
         [](const auto& s) { return s.alertRules == std::vector<AlertRule> {AlertRule::defaultFanFault()}; }},
        {"alert rules as text, not data", settingsKey::alertRules, std::string("[]"),
         [](const auto& s) { return s.alertRules.size() == 1; }},
        {"number beyond double range is unreadable", settingsKey::csvLogging,
         data(R"({"enabled":true,"directoryPath":"/x","rotation":"Single file","maxFileSizeMB":1e999})"),
         [](const auto& s) { return s.csvLogging == ControllerSettings::defaultCSVLogging(); }},
        {"popover normalised", settingsKey::popoverConfig,
         data(R"({"sections":["presets","presets"],"hiddenSections":[],"hiddenPresetIDs":["00000000-0000-0000-0000-000000000001"]})"),
         [](const auto& s) {
             using S = PopoverConfig::Section;
             // The repeated section is kept once, and the four that were not listed follow it. The
             // hidden id is dropped from the set.
             return s.popoverConfig.sections == std::vector<S> {S::presets, S::fans, S::systemMetrics, S::topProcesses, S::temperatures}
                    && s.popoverConfig.hiddenPresetIDs.empty();
         }},
        {"dock icon", settingsKey::hideDockIcon, true, [](const auto& s) { return s.hideDockIcon; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store per case, so that one bad value cannot influence the next case.
        MemoryPreferencesStore fresh;
        fresh.set(c.stored, c.key);
        registerControllerDefaults(fresh);
        EXPECT_TRUE(c.check(loadControllerSettings(fresh)));
        // What did not decode is left as stored.
        EXPECT_TRUE(sameValue(fresh.objectForKey(c.key), c.stored));
    }
}

TEST_F(ControllerSettingsTest, MenuBarLayoutMigratesFromTheLegacyKeysOnlyWhenAbsent)
{
    store.set(false, settingsKey::menuBarShowsIcon);
    store.set(std::int64_t {1}, settingsKey::menuBarFanIndex);
    store.set(std::string("smc:Ts0P"), settingsKey::menuBarSensorID);
    EXPECT_EQ(load().menuBarConfig, MenuBarConfig::migrated(false, 1, "smc:Ts0P"));

    store.set(std::int64_t {1} << 40, settingsKey::menuBarFanIndex); // kept whole, never wrapped onto a fan
    // Cut to 32 bits, 2^40 would be 0, which is a valid fan index.
    EXPECT_EQ(load().menuBarConfig.fanIndex, std::int64_t {1} << 40);

    MenuBarConfig saved;
    saved.items = {MenuBarConfig::Readout::gpuLoad};
    // The legacy keys are still in the store, so the saved layout has to win over them.
    store.set(jsonData(saved), settingsKey::menuBarConfig);
    EXPECT_EQ(load().menuBarConfig, saved);
}

TEST_F(ControllerSettingsTest, WeeklySchedulesAreSanitisedDeduplicatedAndCapped)
{
    std::vector<WeeklyScheduleRule> stored;
    // The start minutes 0 … 39 keep the rules distinct and before the default end of 600.
    for (int i = 0; i < 40; ++i)
        stored.push_back(schedule(i));
    stored[1].id = stored[0].id;   // a repeated id: only the first survives
    stored[2].startMinute = 2000;  // clamped to 1439
    stored[3].weekdays = {};       // invalid: dropped
    store.set(jsonData(stored), settingsKey::weeklySchedules);

    const auto loaded = load().weeklySchedules;
    // The limit counts the rules that survive. Of 40, the repeat at 1 and the invalid one at 3 go,
    // which leaves 38. From the third place on, loaded[k] is stored[k + 2], so the last one,
    // loaded[31], is stored[33]. Cutting to 32 before the checks would leave just 30.
    ASSERT_EQ(loaded.size(), maxLoadedWeeklySchedules);
    EXPECT_EQ(loaded[0], stored[0]);
    EXPECT_EQ(loaded[1].id, stored[2].id);
    EXPECT_EQ(loaded[1].startMinute, 1439);
    EXPECT_EQ(loaded[2].id, stored[4].id);
    EXPECT_EQ(loaded.back().id, stored[33].id);
}

TEST_F(ControllerSettingsTest, GlobalShortcutsKeepOnlyUsableBindings)
{
    const ShortcutModifiers commandOption = ShortcutModifiers::command() | ShortcutModifiers::option();
    // Going down the list: the first two name built-in presets and come back as dedicated actions,
    // the third has Shift as its sole modifier, the fourth has a key code out of range, and the
    // last is plainly usable.
    std::vector<GlobalShortcutBinding> stored {
        binding(ShortcutAction::applyPreset(Preset::automatic().id), commandOption),
        binding(ShortcutAction::applyPreset(Preset::fullBlast().id), commandOption, 3),
        binding(ShortcutAction::openWindow(), ShortcutModifiers::shift()),
        binding(ShortcutAction::openWindow(), commandOption, 128),
        binding(ShortcutAction::openWindow(), commandOption, 56), // a modifier key by itself
        binding(ShortcutAction::openWindow(), commandOption, 4),
    };
    // An exact copy, with the same id and the same keys, which must not be loaded a second time.
    stored.push_back(stored.back());
    store.set(jsonData(stored), settingsKey::globalShortcuts);

    const auto loaded = load().globalShortcuts;
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].action, ShortcutAction::automatic());
    EXPECT_EQ(loaded[1].action, ShortcutAction::fullBlast());
    EXPECT_EQ(loaded[2].id, stored[5].id);
}

TEST_F(ControllerSettingsTest, ChangedSchedulesIgnoreRenames)
{
    const WeeklyScheduleRule a = schedule(60), b = schedule(120), c = schedule(180);
    WeeklyScheduleRule renamed = a, moved = b;
    renamed.name = "Renamed";
    moved.startMinute = 90;
    // `b` is reported because its start moved from 120 to 90. `c`, which is missing from the new
    // list, and the added rule are not reported: a rule has to be in both lists to count as
    // changed.
    EXPECT_EQ(changedScheduleIDs({a, b, c}, {renamed, moved, schedule(1)}), std::set<Uuid> {b.id});
}

TEST_F(ControllerSettingsTest, SavedProfileAndActivePresetText)
{
    const std::map<FanId, FanMode> modes {{0, FanMode::Constant {2500}}, {1, FanMode::Auto {}}};
    // Written by hand to pin the stored format: fan ids are string keys, and each mode is an
    // object with one key named after its kind.
    store.set(data(R"({"0":{"constant":{"rpm":2500}},"1":{"auto":{}}})"), settingsKey::modes);
    store.set(std::string("not-a-uuid"), settingsKey::activePreset);
    SavedProfile loaded = loadSavedProfile(store);
    EXPECT_EQ(loaded.modes, modes);
    // Text that is no valid id still counts as text, so a caller can tell it from no stored preset
    // at all.
    EXPECT_TRUE(loaded.hasActivePresetText);
    EXPECT_FALSE(loaded.activePresetID);

    store.set(std::string("00000000-0000-0000-0000-000000000014"), settingsKey::activePreset);
    // Cut off in the middle. The modes load as empty, and the preset id is still read, so one
    // broken key does not spoil the other.
    store.set(data("{\"0\":"), settingsKey::modes);
    loaded = loadSavedProfile(store);
    EXPECT_TRUE(loaded.modes.empty());
    EXPECT_EQ(loaded.activePresetID, Preset::quiet().id);
}

TEST_F(ControllerSettingsTest, ScheduleOverridesDistinguishAbsentFromUnreadable)
{
    EXPECT_FALSE(loadScheduleOverrides(store).present);
    // Valid JSON but without the two lists, so it is present and yet not decoded. Empty lists, as
    // stored further down, do decode.
    store.set(data("{}"), settingsKey::scheduleOverrides);
    auto stored = loadScheduleOverrides(store);
    EXPECT_TRUE(stored.present);
    EXPECT_FALSE(stored.decoded);
    store.set(data(R"({"paused":[],"suppressed":[]})"), settingsKey::scheduleOverrides);
    stored = loadScheduleOverrides(store);
    ASSERT_TRUE(stored.decoded);
    EXPECT_TRUE(stored.decoded->paused.empty());
}

TEST_F(ControllerSettingsTest, AFailedEncodingKeepsTheStoredValue)
{
    const std::map<FanId, FanMode> saved {{0, FanMode::Constant {2500}}};
    ASSERT_TRUE(storeModesSetting(store, saved));
    const auto before = store.objectForKey(settingsKey::modes);

    // JSON has no form for NaN, so encoding fails. The store must not be touched before the
    // encoding has succeeded, or the last good modes would be lost.
    EXPECT_FALSE(storeModesSetting(store, {{0, FanMode::Constant {std::numeric_limits<double>::quiet_NaN()}}}));
    EXPECT_EQ(store.objectForKey(settingsKey::modes), before);
    EXPECT_EQ(loadSavedProfile(store).modes, saved);

    Preset preset;
    preset.name = "Broken";
    // The bad number sits deep inside a list of presets, and it still makes the whole write fail.
    preset.modes = {{0, FanMode::Constant {std::numeric_limits<double>::infinity()}}};
    store.set(data("[]"), settingsKey::presets);
    EXPECT_FALSE(storeJsonSetting(store, settingsKey::presets, std::vector<Preset> {preset}));
    EXPECT_EQ(store.objectForKey(settingsKey::presets), data("[]"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
