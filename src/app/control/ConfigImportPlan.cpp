/*
 * Fits an imported configuration to the presets already here by working on ids alone.
 * importPresets goes first, because the id map it returns is what the remapped overloads use to
 * redirect the imported rules. The repaired overloads work in the other direction and strip the
 * references whose preset is not in the given set. The functions take their main input by value or
 * copy from it, so the caller's own data changes when it assigns the result.
 */
#include "app/control/ConfigImportPlan.h"

#include <algorithm>

namespace tavelin::ConfigImportPlan {

namespace {

// The map holds replaced ids alone, so an id that is not found kept its value and passes through
// unchanged.
Uuid through(const IdMap& idMap, const Uuid& id)
{
    const auto found = idMap.find(id);
    return found == idMap.end() ? id : found->second;
}

void through(const IdMap& idMap, std::optional<Uuid>& id)
{
    if (id)
        id = through(idMap, *id);
}

void keepAvailable(const std::set<Uuid>& available, std::optional<Uuid>& id)
{
    if (id && !available.count(*id))
        id.reset();
}

// The pointer reaches into the binding and must not outlive it; it is null for actions of another
// kind.
const ShortcutAction::ApplyPreset* presetOf(const GlobalShortcutBinding& binding)
{
    return std::get_if<ShortcutAction::ApplyPreset>(&binding.action.value);
}

} // namespace

PresetImport importPresets(const std::vector<Preset>& documentPresets, std::set<Uuid> taken,
                           const std::function<Uuid()>& newID)
{
    PresetImport result;
    for (Preset preset : documentPresets) {
        if (taken.count(preset.id)) {
            Uuid fresh = newID();
            // A fresh id can itself be taken, so newID must sooner or later return an unused one
            // or this loop does not end.
            while (taken.count(fresh))
                fresh = newID();
            result.idMap[preset.id] = fresh;
            preset.id = fresh;
        }
        // Recording the final id makes a later repeat within the same document clash too. With A
        // taken, the document A, B becomes X, B and the map holds A to X.
        taken.insert(preset.id);
        result.presets.push_back(std::move(preset));
    }
    return result;
}

PowerSourceRules remapped(PowerSourceRules rules, const IdMap& idMap)
{
    through(idMap, rules.acPresetID);
    through(idMap, rules.batteryPresetID);
    through(idMap, rules.lowBatteryPresetID);
    return rules;
}

std::vector<AppTriggerRule> remapped(std::vector<AppTriggerRule> rules, const IdMap& idMap)
{
    for (auto& rule : rules)
        rule.presetID = through(idMap, rule.presetID);
    return rules;
}

std::vector<WeeklyScheduleRule> remapped(std::vector<WeeklyScheduleRule> rules, const IdMap& idMap)
{
    for (auto& rule : rules)
        rule.presetID = through(idMap, rule.presetID);
    return rules;
}

std::vector<GlobalShortcutBinding> remapped(std::vector<GlobalShortcutBinding> bindings, const IdMap& idMap)
{
    for (auto& binding : bindings) {
        // Canonicalising can change the kind of action, so it has to come before the test for
        // ApplyPreset.
        binding.action = binding.action.canonicalized();
        if (auto* apply = std::get_if<ShortcutAction::ApplyPreset>(&binding.action.value))
            apply->presetID = through(idMap, apply->presetID);
    }
    return bindings;
}

PopoverConfig remapped(PopoverConfig config, const IdMap& idMap)
{
    // Elements of a set cannot be edited in place, so the mapped ids go into a new one.
    std::set<Uuid> hidden;
    for (const auto& id : config.hiddenPresetIDs)
        hidden.insert(through(idMap, id));
    config.hiddenPresetIDs = std::move(hidden);
    return config.normalized();
}

PowerSourceRules repaired(PowerSourceRules rules, const std::set<Uuid>& available)
{
    keepAvailable(available, rules.acPresetID);
    keepAvailable(available, rules.batteryPresetID);
    keepAvailable(available, rules.lowBatteryPresetID);
    return rules;
}

std::vector<AppTriggerRule> repaired(std::vector<AppTriggerRule> rules, const std::set<Uuid>& available)
{
    // A trigger without its preset has nothing to apply, so the whole rule goes, whereas power
    // source rules just lose the one id.
    std::erase_if(rules, [&](const AppTriggerRule& rule) { return !available.count(rule.presetID); });
    return rules;
}

std::vector<WeeklyScheduleRule> repaired(std::vector<WeeklyScheduleRule> rules, const std::set<Uuid>& available)
{
    std::erase_if(rules, [&](const WeeklyScheduleRule& rule) { return !available.count(rule.presetID); });
    return rules;
}

std::vector<GlobalShortcutBinding> repaired(std::vector<GlobalShortcutBinding> bindings, const std::set<Uuid>& available)
{
    std::erase_if(bindings, [&](const GlobalShortcutBinding& binding) {
        const auto* apply = presetOf(binding);
        // Bindings with other actions name no preset and stay.
        return apply && !available.count(apply->presetID);
    });
    return bindings;
}

PopoverConfig repaired(PopoverConfig config, const std::set<Uuid>& available)
{
    std::erase_if(config.hiddenPresetIDs, [&](const Uuid& id) { return !available.count(id); });
    return config;
}

std::vector<AlertRule> withFanFaultRule(std::vector<AlertRule> rules)
{
    // The match is by id alone, so an edited fan-fault rule counts as present and keeps its place
    // in the list.
    const bool present = std::any_of(rules.begin(), rules.end(),
                                     [](const AlertRule& rule) { return rule.id == AlertRule::defaultFanFaultID(); });
    if (!present)
        rules.insert(rules.begin(), AlertRule::defaultFanFault());
    return rules;
}

} // namespace tavelin::ConfigImportPlan
