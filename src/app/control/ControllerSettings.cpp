/*
 * Moves settings between the preferences store and typed values. On loading, a JSON setting is
 * parsed by loadJsonDocument, decoded, and for the rule lists then cleaned; a key that fails on
 * the way falls back by itself and leaves the others alone. Plain values are read directly and
 * several have no fallback here, so registerControllerDefaults belongs before
 * loadControllerSettings. On saving, encoding errors are carried as values to storeJsonDocument,
 * which alone decides whether the JSON is written.
 */
#include "app/control/ControllerSettings.h"

#include "app/model/RefreshInterval.h"
#include "platform/json/JsonCodec.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

// Keeps the interval between 0.5 and 10: a stored 0.1 becomes 0.5 and 60 becomes 10. The finite
// test must come first, because NaN would pass through both min and max unchanged.
double loadChartRefreshInterval(double stored)
{
    if (!std::isfinite(stored))
        return 2.0;
    return std::min(std::max(stored, 0.5), 10.0);
}

} // namespace

CSVLoggingConfig ControllerSettings::defaultCSVLogging()
{
    return {false, CSVLoggingConfig::defaultDirectoryPath(), CSVLoggingConfig::Rotation::daily, 50};
}

void registerControllerDefaults(PreferencesStore& defaults)
{
    // The values are given in the types the loader asks for: text as std::string, intervals as
    // double, the fan index as a 64-bit integer.
    defaults.registerDefaults({
        {std::string(settingsKey::unit), std::string("celsius")},
        {std::string(settingsKey::updateInterval), 2.0},
        {std::string(settingsKey::chartRefreshInterval), 2.0},
        {std::string(settingsKey::menuBarFanIndex), std::int64_t {0}},
        {std::string(settingsKey::menuBarSensorID), std::string("cpu.avg")},
        {std::string(settingsKey::menuBarShowsIcon), true},
        {std::string(settingsKey::hideDockIcon), false},
        {std::string(settingsKey::showAllSensors), false},
    });
}

std::optional<json::Json> loadJsonDocument(const PreferencesStore& defaults, std::string_view key)
{
    const auto data = defaults.dataForKey(key);
    if (!data)
        return std::nullopt;
    auto parsed = json::parse(data->bytes);
    // A number beyond the double range parses as infinity; such a document could never be
    // written back, so it counts as unreadable here rather than failing at the next write.
    if (!parsed || json::containsNonFinite(*parsed))
        return std::nullopt;
    return std::move(*parsed);
}

std::vector<AppTriggerRule> cleanedAppTriggers(const std::vector<AppTriggerRule>& stored)
{
    std::vector<AppTriggerRule> result;
    for (const auto& rule : stored) {
        // Validity is judged on the sanitised copy, so a rule that sanitising mends is kept.
        // Unlike the two lists below, this one drops no repeated ids and has no size limit.
        AppTriggerRule clean = rule.sanitized();
        if (clean.isValid())
            result.push_back(std::move(clean));
    }
    return result;
}

std::vector<WeeklyScheduleRule> cleanedWeeklySchedules(const std::vector<WeeklyScheduleRule>& stored)
{
    std::vector<WeeklyScheduleRule> result;
    std::set<Uuid> seen;
    for (const auto& rule : stored) {
        WeeklyScheduleRule clean = rule.sanitized();
        // The id is recorded only once the rule has proved valid. An invalid rule therefore does
        // not use up its id, and a later valid rule with the same id still gets in.
        if (!clean.isValid() || !seen.insert(clean.id).second)
            continue;
        result.push_back(std::move(clean));
        // The limit counts kept rules, not stored ones: of 40 stored rules with 10 invalid and no
        // repeats, all 30 valid ones load.
        if (result.size() == maxLoadedWeeklySchedules)
            break;
    }
    return result;
}

std::vector<GlobalShortcutBinding> cleanedGlobalShortcuts(const std::vector<GlobalShortcutBinding>& stored)
{
    std::vector<GlobalShortcutBinding> result;
    std::set<Uuid> seen;
    for (const auto& binding : stored) {
        GlobalShortcutBinding clean = binding;
        // Canonicalised before the structure check, so the check and the result both see the final
        // action.
        clean.action = binding.action.canonicalized();
        if (!clean.hasValidStructure() || !seen.insert(clean.id).second)
            continue;
        result.push_back(std::move(clean));
        if (result.size() == maxLoadedGlobalShortcuts)
            break;
    }
    return result;
}

std::set<Uuid> changedScheduleIDs(const std::vector<WeeklyScheduleRule>& previous,
                                  const std::vector<WeeklyScheduleRule>& updated)
{
    // Holds pointers into previous, which outlives the map. When an id repeats there, emplace
    // keeps the first rule.
    std::map<Uuid, const WeeklyScheduleRule*> byID;
    for (const auto& rule : previous)
        byID.emplace(rule.id, &rule);
    std::set<Uuid> changed;
    for (const auto& rule : updated) {
        const auto found = byID.find(rule.id);
        // A rule without a predecessor is new rather than changed and is not reported; neither are
        // rules that were removed.
        if (found == byID.end())
            continue;
        const WeeklyScheduleRule& old = *found->second;
        if (old.enabled != rule.enabled || old.presetID != rule.presetID || old.weekdays != rule.weekdays
            || old.startMinute != rule.startMinute || old.endMinute != rule.endMinute)
            changed.insert(rule.id);
    }
    return changed;
}

ControllerSettings loadControllerSettings(const PreferencesStore& defaults)
{
    ControllerSettings settings;
    // Any text other than "fahrenheit", and a missing value, gives Celsius.
    settings.unit = defaults.stringForKey(settingsKey::unit) == std::optional<std::string>("fahrenheit")
                        ? TemperatureUnit::fahrenheit
                        : TemperatureUnit::celsius;
    settings.updateInterval = RefreshInterval::sensorOption(defaults.doubleForKey(settingsKey::updateInterval));
    settings.chartRefreshInterval = loadChartRefreshInterval(defaults.doubleForKey(settingsKey::chartRefreshInterval));

    // These three plain values matter when the menuBarConfig document is missing or unreadable;
    // the migrated configuration is then built from them. value_or evaluates its argument either
    // way, so they are read on each load.
    const FanId fanIndex = defaults.integerForKey(settingsKey::menuBarFanIndex);
    const std::string sensorID = defaults.stringForKey(settingsKey::menuBarSensorID).value_or("");
    const bool showsIcon = defaults.boolForKey(settingsKey::menuBarShowsIcon);
    settings.menuBarConfig = loadJsonSetting<MenuBarConfig>(defaults, settingsKey::menuBarConfig)
                                 .value_or(MenuBarConfig::migrated(showsIcon, fanIndex, sensorID));

    settings.powerSourceRules = loadJsonSetting<PowerSourceRules>(defaults, settingsKey::powerSourceRules).value_or(PowerSourceRules {});
    // When nothing decodes, the member keeps the default from the struct; the same holds for the
    // settings below that are read inside an if.
    if (auto stored = loadJsonSetting<std::vector<AppTriggerRule>>(defaults, settingsKey::appTriggers))
        settings.appTriggers = cleanedAppTriggers(*stored);
    if (auto stored = loadJsonSetting<std::vector<WeeklyScheduleRule>>(defaults, settingsKey::weeklySchedules))
        settings.weeklySchedules = cleanedWeeklySchedules(*stored);
    if (auto stored = loadJsonSetting<std::vector<GlobalShortcutBinding>>(defaults, settingsKey::globalShortcuts))
        settings.globalShortcuts = cleanedGlobalShortcuts(*stored);
    if (auto stored = loadJsonSetting<PopoverConfig>(defaults, settingsKey::popoverConfig))
        settings.popoverConfig = stored->normalized();
    // Taken as decoded, without cleaning: a stored empty list stays empty and does not bring the
    // default fan-fault rule back.
    if (auto stored = loadJsonSetting<std::vector<AlertRule>>(defaults, settingsKey::alertRules))
        settings.alertRules = std::move(*stored);
    if (auto stored = loadJsonSetting<CSVLoggingConfig>(defaults, settingsKey::csvLogging))
        settings.csvLogging = std::move(*stored);
    settings.hideDockIcon = defaults.boolForKey(settingsKey::hideDockIcon);
    settings.showAllSensors = defaults.boolForKey(settingsKey::showAllSensors);
    return settings;
}

SavedProfile loadSavedProfile(const PreferencesStore& defaults)
{
    SavedProfile profile;
    if (const auto document = loadJsonDocument(defaults, settingsKey::modes)) {
        try {
            // Decoding the modes reports failure by throwing. Catching it here leaves the modes
            // empty while the presets and the active preset below still load.
            profile.modes = json::decodeIndexMap<FanMode>(*document);
        } catch (const std::exception&) {
            profile.modes.clear();
        }
    }
    if (auto presets = loadJsonSetting<std::vector<Preset>>(defaults, settingsKey::presets))
        profile.presets = std::move(*presets);
    if (const auto text = defaults.stringForKey(settingsKey::activePreset)) {
        // Set before parsing, so a caller can tell a key without text from text that is no UUID:
        // the latter gives true here and no id.
        profile.hasActivePresetText = true;
        profile.activePresetID = Uuid::parse(*text);
    }
    return profile;
}

StoredScheduleOverrides loadScheduleOverrides(const PreferencesStore& defaults)
{
    StoredScheduleOverrides stored;
    // Asks for a value of whatever type, so a stored value that is not data still counts as
    // present, with decoded left empty.
    stored.present = defaults.objectForKey(settingsKey::scheduleOverrides).has_value();
    if (stored.present)
        stored.decoded = loadJsonSetting<ActivationController::PersistedScheduleOverrides>(defaults, settingsKey::scheduleOverrides);
    return stored;
}

bool storeJsonDocument(PreferencesStore& defaults, std::string_view key, const Expected<std::string, json::CodecError>& encoded)
{
    if (!encoded) {
        Log::error(LogCategory::control,
                   "Setting \"" + std::string(key) + "\" not saved, the stored value is kept: " + encoded.error().message);
        return false;
    }
    // Wrapped as data rather than as text, because loadJsonDocument reads the key back through
    // dataForKey.
    defaults.set(std::optional<PreferenceValue>(std::in_place, PreferenceData {*encoded}), key);
    return true;
}

bool storeModesSetting(PreferencesStore& defaults, const std::map<FanId, FanMode>& modes)
{
    // Starts out as an error because an Expected has to hold something; the paths below replace
    // it.
    Expected<std::string, json::CodecError> encoded = makeUnexpected(json::CodecError {});
    try {
        const json::Json document = json::encodeIndexMap(modes);
        // Refused before the text is made, matching loadJsonDocument, which treats a document with
        // a non-finite number as unreadable.
        if (json::containsNonFinite(document))
            encoded = makeUnexpected(json::CodecError {"Unable to encode a non-finite number.", {}});
        else
            encoded = json::dump(document);
    } catch (const std::exception& error) {
        // Turns an exception from encoding into the same kind of error, so that logging and the
        // false result come from storeJsonDocument in every case.
        encoded = makeUnexpected(json::CodecError {error.what(), {}});
    }
    return storeJsonDocument(defaults, settingsKey::modes, encoded);
}

} // namespace tavelin
