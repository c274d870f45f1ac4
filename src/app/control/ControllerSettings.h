#pragma once

#include "app/automation/ActivationController.h"
#include "app/automation/AlertRule.h"
#include "app/automation/AppTriggerRule.h"
#include "app/automation/GlobalShortcutBinding.h"
#include "app/automation/WeeklyScheduleRule.h"
#include "app/model/FanMode.h"
#include "app/model/MenuBarConfig.h"
#include "app/model/PopoverConfig.h"
#include "app/model/PowerSourceRules.h"
#include "app/model/Preset.h"
#include "app/model/TemperatureUnit.h"
#include "app/shell/CSVLoggingConfig.h"
#include "platform/Log.h"
#include "platform/Uuid.h"
#include "platform/json/JsonCodec.h"
#include "platform/settings/PreferencesStore.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// The user's settings as the fan controller keeps them, and how each one is read from the
// settings store at launch. Loading never writes: a value that was read but does not decode stays
// in the store untouched until the setting is next assigned. JSON settings are stored as data
// holding the document.
namespace settingsKey {
inline constexpr std::string_view unit = "unit";
inline constexpr std::string_view updateInterval = "updateInterval";
inline constexpr std::string_view chartRefreshInterval = "chartRefreshInterval";
inline constexpr std::string_view menuBarConfig = "menuBarConfig";
inline constexpr std::string_view menuBarShowsIcon = "menuBarShowsIcon";
inline constexpr std::string_view menuBarFanIndex = "menuBarFanIndex";
inline constexpr std::string_view menuBarSensorID = "menuBarSensorID";
inline constexpr std::string_view powerSourceRules = "powerSourceRules";
inline constexpr std::string_view appTriggers = "appTriggers";
inline constexpr std::string_view weeklySchedules = "weeklySchedules";
inline constexpr std::string_view scheduleOverrides = "scheduleOverrides";
inline constexpr std::string_view globalShortcuts = "globalShortcuts";
inline constexpr std::string_view popoverConfig = "popoverConfig";
inline constexpr std::string_view alertRules = "alertRules";
inline constexpr std::string_view csvLogging = "csvLogging";
inline constexpr std::string_view hideDockIcon = "hideDockIcon";
inline constexpr std::string_view showAllSensors = "showAllSensors";
inline constexpr std::string_view modes = "modes";
inline constexpr std::string_view activePreset = "activePreset";
inline constexpr std::string_view requiresExplicitProfileRestore = "requiresExplicitProfileRestore";
inline constexpr std::string_view presets = "presets";
} // namespace settingsKey

// Lists of rules and bindings never grow past this at load.
inline constexpr std::size_t maxLoadedWeeklySchedules = 32;
inline constexpr std::size_t maxLoadedGlobalShortcuts = 32;

struct ControllerSettings
{
    TemperatureUnit unit = TemperatureUnit::celsius;
    double updateInterval = 2.0;
    double chartRefreshInterval = 2.0;
    MenuBarConfig menuBarConfig;
    PowerSourceRules powerSourceRules;
    std::vector<AppTriggerRule> appTriggers;
    std::vector<WeeklyScheduleRule> weeklySchedules;
    std::vector<GlobalShortcutBinding> globalShortcuts;
    PopoverConfig popoverConfig;
    std::vector<AlertRule> alertRules {AlertRule::defaultFanFault()};
    CSVLoggingConfig csvLogging = defaultCSVLogging();
    bool hideDockIcon = false;
    bool showAllSensors = false;

    // Off, daily, 50 MB, in the default folder.
    static CSVLoggingConfig defaultCSVLogging();

    bool operator==(const ControllerSettings&) const = default;
};

// The saved profile: the modes and active preset of the user's last own choice, and the presets.
struct SavedProfile
{
    std::map<FanId, FanMode> modes;
    std::vector<Preset> presets;
    bool hasActivePresetText = false;  // "activePreset" holds text, a UUID or not
    std::optional<Uuid> activePresetID; // the text parsed as a UUID
    bool operator==(const SavedProfile&) const = default;
};

// The stored schedule holds: absent key, a document that does not decode, or the document.
struct StoredScheduleOverrides
{
    bool present = false;
    std::optional<ActivationController::PersistedScheduleOverrides> decoded;
};

// Registers the defaults of the plain keys, in one call (JSON keys have none).
void registerControllerDefaults(PreferencesStore& defaults);
ControllerSettings loadControllerSettings(const PreferencesStore& defaults);
SavedProfile loadSavedProfile(const PreferencesStore& defaults);
StoredScheduleOverrides loadScheduleOverrides(const PreferencesStore& defaults);

// Load rules of the rule lists, applied to what decoded.
std::vector<AppTriggerRule> cleanedAppTriggers(const std::vector<AppTriggerRule>& stored);
// Sanitised, invalid rules dropped, first of a repeated id kept, at most 32.
std::vector<WeeklyScheduleRule> cleanedWeeklySchedules(const std::vector<WeeklyScheduleRule>& stored);
// Built-in presets named by id become their own actions; structurally invalid and repeated
// bindings are dropped; at most 32.
std::vector<GlobalShortcutBinding> cleanedGlobalShortcuts(const std::vector<GlobalShortcutBinding>& stored);

// Rules of `updated` whose timing, preset or enabled flag differ from the rule with the same id in
// `previous` (a new name alone does not count).
std::set<Uuid> changedScheduleIDs(const std::vector<WeeklyScheduleRule>& previous,
                                  const std::vector<WeeklyScheduleRule>& updated);

// A JSON setting: the decoded document, or none when the key holds no data, the data is not JSON,
// holds a number too large to be finite, or does not decode as T.
std::optional<json::Json> loadJsonDocument(const PreferencesStore& defaults, std::string_view key);
template <class T>
std::optional<T> loadJsonSetting(const PreferencesStore& defaults, std::string_view key)
{
    const auto document = loadJsonDocument(defaults, key);
    if (!document)
        return std::nullopt;
    auto decoded = json::decodeJson<T>(*document);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// Writes the JSON of a setting. A value that cannot be encoded (a non-finite number slipped in)
// leaves the stored value as it was and logs the failure, so one bad number never erases what the
// user saved before. Returns whether the key was written.
bool storeJsonDocument(PreferencesStore& defaults, std::string_view key, const Expected<std::string, json::CodecError>& encoded);
template <class T>
bool storeJsonSetting(PreferencesStore& defaults, std::string_view key, const T& value)
{
    return storeJsonDocument(defaults, key, json::encode(value));
}
// A plain setting, built in place in the store's argument.
template <class T>
void storePlainSetting(PreferencesStore& defaults, std::string_view key, T value)
{
    defaults.set(std::optional<PreferenceValue>(std::in_place, std::move(value)), key);
}

// The "modes" form: an object keyed by decimal fan index.
bool storeModesSetting(PreferencesStore& defaults, const std::map<FanId, FanMode>& modes);

} // namespace tavelin
