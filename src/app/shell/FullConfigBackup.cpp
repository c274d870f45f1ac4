/*
 * Turns a configuration backup into a JSON object and back, both directions agreeing on the same
 * key names. Writing replaces the target with a fresh object, then adds the fields one after
 * another. Reading assigns straight into the caller's struct in order, so a failure partway leaves
 * the earlier fields already replaced.
 */
#include "app/shell/FullConfigBackup.h"

#include "platform/json/JsonCodec.h"

namespace tavelin {

void to_json(json::Json& out, const FullConfigBackup& backup)
{
    out = json::Json::object();
    json::put(out, "schemaVersion", backup.schemaVersion);
    json::putOptional(out, "unit", backup.unit);
    json::putOptional(out, "updateInterval", backup.updateInterval);
    json::putOptional(out, "chartRefreshInterval", backup.chartRefreshInterval);
    json::putOptional(out, "hideDockIcon", backup.hideDockIcon);
    json::putOptional(out, "showAllSensors", backup.showAllSensors);
    // Written even when the map is empty, because from_json refuses a document without this key;
    // the mode of fan 3 goes under "3".
    out["modes"] = json::encodeIndexMap(backup.modes);
    json::put(out, "presets", backup.presets);
    json::putOptional(out, "powerSourceRules", backup.powerSourceRules);
    json::putOptional(out, "menuBarConfig", backup.menuBarConfig);
    json::putOptional(out, "alertRules", backup.alertRules);
    json::putOptional(out, "csvLogging", backup.csvLogging);
    json::putOptional(out, "appTriggers", backup.appTriggers);
    json::putOptional(out, "weeklySchedules", backup.weeklySchedules);
    json::putOptional(out, "globalShortcuts", backup.globalShortcuts);
    json::putOptional(out, "popoverConfig", backup.popoverConfig);
}

void from_json(const json::Json& in, FullConfigBackup& backup)
{
    const auto& object = json::expectObject(in);
    // Stored as read, with no comparison to currentSchemaVersion here: a document saying 3 yields
    // 3.
    backup.schemaVersion = json::required<std::int64_t>(object, "schemaVersion");
    // A missing key assigns an empty optional, so decoding into a reused struct carries no old
    // setting over.
    backup.unit = json::optional<TemperatureUnit>(object, "unit");
    backup.updateInterval = json::optional<double>(object, "updateInterval");
    backup.chartRefreshInterval = json::optional<double>(object, "chartRefreshInterval");
    backup.hideDockIcon = json::optional<bool>(object, "hideDockIcon");
    backup.showAllSensors = json::optional<bool>(object, "showAllSensors");
    const auto modes = object.find("modes");
    // An absent key has to end the decoding here, since the decodeIndexMap call below dereferences
    // the iterator.
    if (modes == object.end())
        json::fail("No value associated with key \"modes\".");
    backup.modes = json::decodeIndexMap<FanMode>(*modes);
    backup.presets = json::required<std::vector<Preset>>(object, "presets");
    backup.powerSourceRules = json::optional<PowerSourceRules>(object, "powerSourceRules");
    backup.menuBarConfig = json::optional<MenuBarConfig>(object, "menuBarConfig");
    backup.alertRules = json::optional<std::vector<AlertRule>>(object, "alertRules");
    backup.csvLogging = json::optional<CSVLoggingConfig>(object, "csvLogging");
    backup.appTriggers = json::optional<std::vector<AppTriggerRule>>(object, "appTriggers");
    backup.weeklySchedules = json::optional<std::vector<WeeklyScheduleRule>>(object, "weeklySchedules");
    backup.globalShortcuts = json::optional<std::vector<GlobalShortcutBinding>>(object, "globalShortcuts");
    backup.popoverConfig = json::optional<PopoverConfig>(object, "popoverConfig");
}

} // namespace tavelin
