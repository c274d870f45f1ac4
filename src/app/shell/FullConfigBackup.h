#pragma once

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
#include "platform/json/JsonFwd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tavelin {

// The exported configuration ("Tavelin-config.json"): every setting the user can carry to another
// machine. Only `modes` and `presets` are always there; an absent field leaves that setting as it
// is on import. Equality takes every field. Pure value.
// JSON: the field names as keys; "schemaVersion", "modes" (object keyed by decimal fan index) and
// "presets" required; every other key optional (missing and null both absent, never written as
// null). Nested records keep their own JSON forms.
struct FullConfigBackup
{
    static constexpr std::int64_t currentSchemaVersion = 2;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::optional<TemperatureUnit> unit;
    std::optional<double> updateInterval;
    std::optional<double> chartRefreshInterval;
    std::optional<bool> hideDockIcon;
    std::optional<bool> showAllSensors;
    std::map<FanId, FanMode> modes;
    std::vector<Preset> presets;
    std::optional<PowerSourceRules> powerSourceRules;
    std::optional<MenuBarConfig> menuBarConfig;
    std::optional<std::vector<AlertRule>> alertRules;
    std::optional<CSVLoggingConfig> csvLogging;
    std::optional<std::vector<AppTriggerRule>> appTriggers;
    std::optional<std::vector<WeeklyScheduleRule>> weeklySchedules;
    std::optional<std::vector<GlobalShortcutBinding>> globalShortcuts;
    std::optional<PopoverConfig> popoverConfig;

    bool operator==(const FullConfigBackup&) const = default;
};

void to_json(json::Json& out, const FullConfigBackup& backup);
void from_json(const json::Json& in, FullConfigBackup& backup);

} // namespace tavelin
