#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/shell/FullConfigBackup.h"
#include "platform/Uuid.h"

namespace tavelin {

// How an imported configuration fits the presets already here, as pure functions: which imported
// presets need new ids, how those ids travel into the imported rules, and, when the imported
// presets replace the old ones, which of the current rules lost their preset.
namespace ConfigImportPlan {

using IdMap = std::map<Uuid, Uuid>;

struct PresetImport
{
    std::vector<Preset> presets; // in document order, clashing ids replaced
    IdMap idMap;                 // old id -> new id, for every replaced id
};

// A preset whose id is taken, or repeats one already taken from the document, gets `newID()`.
PresetImport importPresets(const std::vector<Preset>& documentPresets, std::set<Uuid> taken,
                           const std::function<Uuid()>& newID = &Uuid::random);

// The document's rules with every preset id carried through the map; shortcut actions
// canonicalised, the popover normalised.
PowerSourceRules remapped(PowerSourceRules rules, const IdMap& idMap);
std::vector<AppTriggerRule> remapped(std::vector<AppTriggerRule> rules, const IdMap& idMap);
std::vector<WeeklyScheduleRule> remapped(std::vector<WeeklyScheduleRule> rules, const IdMap& idMap);
std::vector<GlobalShortcutBinding> remapped(std::vector<GlobalShortcutBinding> bindings, const IdMap& idMap);
PopoverConfig remapped(PopoverConfig config, const IdMap& idMap);

// The current rules without references to presets outside `available`: preset ids cleared, rules
// and bindings removed, hidden ids dropped.
PowerSourceRules repaired(PowerSourceRules rules, const std::set<Uuid>& available);
std::vector<AppTriggerRule> repaired(std::vector<AppTriggerRule> rules, const std::set<Uuid>& available);
std::vector<WeeklyScheduleRule> repaired(std::vector<WeeklyScheduleRule> rules, const std::set<Uuid>& available);
std::vector<GlobalShortcutBinding> repaired(std::vector<GlobalShortcutBinding> bindings, const std::set<Uuid>& available);
PopoverConfig repaired(PopoverConfig config, const std::set<Uuid>& available);

// The imported alert rules, with the built-in fan-fault rule first when the list lacks it.
std::vector<AlertRule> withFanFaultRule(std::vector<AlertRule> rules);

} // namespace ConfigImportPlan

} // namespace tavelin
