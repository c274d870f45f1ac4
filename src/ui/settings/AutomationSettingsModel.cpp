/*
 * Turns stored automation settings into values ready to draw, and user edits into complete
 * replacement values to write back. The functions taking a controller gather the rules with the
 * preset list, the model functions derive titles, indexes and enabled flags from that, and the
 * edit functions change a copy and return it. Nothing is kept between calls, so an index coming
 * back from the display means something only against a list in the same order as the one that was
 * drawn. The functions that edit an existing rule therefore check its position against the list
 * they are given.
 */
#include "ui/settings/AutomationSettingsModel.h"

#include <algorithm>

#include "app/control/FanController.h"
#include "app/model/Preset.h"
#include "platform/linux/DesktopEntryIndex.h"

namespace tavelin {

namespace {

// Gives -1 when no option has the id, for instance after the preset a rule points to was deleted.
// Callers pass that on as "no selection" or test for it.
int indexOf(const std::vector<PresetOption>& presets, const Uuid& id)
{
    const auto found =
        std::find_if(presets.begin(), presets.end(), [&](const PresetOption& option) { return option.id == id; });
    return found == presets.end() ? -1 : static_cast<int>(found - presets.begin());
}

// Slot 0 belongs to the "none" title, so presets sit one higher than in `presets`: the preset at
// position 2 gets picker index 3. presetAtPickerIndex undoes this shift, and the two must change
// together.
OptionalPresetPicker
optionalPicker(const char* noneTitle, const std::vector<PresetOption>& presets, const std::optional<Uuid>& selected)
{
    OptionalPresetPicker picker;
    picker.titles.push_back(noneTitle);
    for (const PresetOption& option : presets)
        picker.titles.push_back(option.name);
    if (!selected)
        picker.index = 0;
    else if (const int found = indexOf(presets, *selected); found >= 0)
        picker.index = found + 1;
    else
        picker.index = -1;
    return picker;
}

// The size is converted to int so that a negative index compares as negative; callers cast to
// std::size_t only after this check.
bool validIndex(const std::vector<AppTriggerRule>& rules, int index)
{
    return index >= 0 && index < static_cast<int>(rules.size());
}

} // namespace

// The order here fixes what a picker index means, since the titles shown and the ids looked up
// both come from this list.
std::vector<PresetOption> settingsPresetOptions(bool hasChassisSensors, const std::vector<PresetOption>& customPresets)
{
    std::vector<PresetOption> options;
    for (const Preset& preset : Preset::builtIns(hasChassisSensors))
        options.push_back({preset.id, preset.name});
    options.insert(options.end(), customPresets.begin(), customPresets.end());
    return options;
}

std::vector<PresetOption> settingsPresetOptions(const FanController& controller)
{
    std::vector<PresetOption> custom;
    for (const Preset& preset : controller.customPresets())
        custom.push_back({preset.id, preset.name});
    return settingsPresetOptions(controller.hasChassisSensors(), custom);
}

PowerSourceInput powerSourceInput(const FanController& controller)
{
    return {controller.powerSourceRules(), settingsPresetOptions(controller)};
}

PowerSourceModel powerSourceModel(const PowerSourceInput& input)
{
    const PowerSourceRules& rules = input.rules;
    PowerSourceModel model;
    model.enabled = rules.enabled;
    model.acPicker = optionalPicker("No change", input.presets, rules.acPresetID);
    model.batteryPicker = optionalPicker("No change", input.presets, rules.batteryPresetID);
    // Each copy direction needs a preset on the side it copies from; "No change" leaves nothing to
    // copy.
    model.copyToBatteryEnabled = rules.enabled && rules.acPresetID.has_value();
    model.copyToAdapterEnabled = rules.enabled && rules.batteryPresetID.has_value();
    model.lowBatteryOn = rules.lowBatteryThreshold.has_value();
    if (rules.lowBatteryThreshold) {
        // Clamping while still 64 bits wide keeps the narrowing to int from changing the number.
        // The bounds are far wider than a percentage, so a stored 70 is still shown as 70 and is
        // not forced into the pane's 5 to 50.
        const std::int64_t threshold = std::clamp<std::int64_t>(*rules.lowBatteryThreshold, -1000000, 1000000);
        model.threshold = static_cast<int>(threshold);
        model.thresholdLabel = "Battery threshold: " + std::to_string(threshold) + "%";
    }
    model.lowBatteryPicker = optionalPicker("Same as Battery", input.presets, rules.lowBatteryPresetID);
    return model;
}

// The outer optional says whether the index was usable, the inner one whether a preset was picked.
// With three presets, 0 gives an empty inner value, 3 gives presets[2].id, and 4 or -1 gives
// nothing at all.
std::optional<std::optional<Uuid>> presetAtPickerIndex(const std::vector<PresetOption>& presets, int index)
{
    if (index == 0)
        return std::optional<Uuid>();
    if (index < 0 || index > static_cast<int>(presets.size()))
        return std::nullopt;
    return std::optional<Uuid>(presets[static_cast<std::size_t>(index - 1)].id);
}

std::vector<PowerSourceRules> lowBatteryToggled(const PowerSourceRules& rules, bool on)
{
    PowerSourceRules next = rules;
    // Only the threshold is cleared. The low-battery preset stays in the rules, so switching on
    // again finds it and needs a single write.
    if (!on) {
        next.lowBatteryThreshold.reset();
        return {next};
    }
    next.lowBatteryThreshold = lowBatteryThresholdDefault;
    std::vector<PowerSourceRules> writes{next};
    // `writes` already holds a copy with just the threshold, so this change shows up in the second
    // value alone.
    if (!next.lowBatteryPresetID) {
        next.lowBatteryPresetID = Preset::automatic().id;
        writes.push_back(next);
    }
    return writes;
}

AppTriggersInput appTriggersInput(const FanController& controller)
{
    return {controller.appTriggers(), settingsPresetOptions(controller)};
}

AppTriggersModel appTriggersModel(const AppTriggersInput& input)
{
    AppTriggersModel model;
    model.showsEmptyText = input.rules.empty();
    model.addEnabled = static_cast<int>(input.rules.size()) < maxAppTriggerRules;
    for (const PresetOption& option : input.presets)
        model.presetTitles.push_back(option.name);
    const int count = static_cast<int>(input.rules.size());
    // The loop position is stored in the row and comes back with each edit, so rows have to keep
    // the order of the stored rules.
    for (int index = 0; index < count; ++index) {
        const AppTriggerRule& rule = input.rules[static_cast<std::size_t>(index)];
        AppTriggerRowModel row;
        row.id = rule.id;
        row.index = index;
        row.enabled = rule.enabled;
        row.name = rule.name;
        // The first row cannot go up and the last cannot go down; a lone rule has both moves
        // disabled.
        row.moveUpEnabled = index > 0;
        row.moveDownEnabled = index + 1 < count;
        row.moveUpHelp = "Move " + rule.name + " up";
        row.moveDownHelp = "Move " + rule.name + " down";
        row.deleteHelp = "Delete " + rule.name;
        row.presetIndex = indexOf(input.presets, rule.presetID);
        row.modeIndex = rule.mode == AppTriggerRule::MatchMode::frontmost ? 1 : 0;
        const int apps = static_cast<int>(rule.bundleIDs.size());
        // The menu goes away once the rule holds 32 applications, the same limit at which appAdded
        // refuses another.
        row.showsAddMenu = apps < maxAppsPerRule;
        row.appsCaption = "Apps (" + std::to_string(apps) + "/" + std::to_string(maxAppsPerRule) + "):";
        for (const std::string& bundleID : rule.bundleIDs) {
            const auto name = rule.appNames.find(bundleID);
            // The identifier stands in as the title when no name is stored, which is the state
            // after the first of appAdded's two writes.
            const std::string title = name != rule.appNames.end() ? name->second : bundleID;
            row.chips.push_back({bundleID, title, "Remove " + title});
        }
        model.rows.push_back(std::move(row));
    }
    return model;
}

std::vector<AppMenuItem> appMenuItems(const std::vector<std::string>& ruleBundleIDs,
                                      const std::vector<RunningAppInfo>& userApps)
{
    std::vector<AppMenuItem> items;
    for (const RunningAppInfo& app : userApps) {
        if (std::find(ruleBundleIDs.begin(), ruleBundleIDs.end(), app.bundleID) == ruleBundleIDs.end())
            items.push_back({app.bundleID, app.name});
    }
    return items;
}

// The first running application, if there is one, seeds the rule. With none running the rule
// starts empty and switched off. The name counts from the existing rules, so with two present the
// new one is "App Rule 3".
AppTriggerRule newAppTriggerRule(int existingRules,
                                 const std::vector<PresetOption>& presets,
                                 const std::vector<RunningAppInfo>& userApps,
                                 Uuid id)
{
    AppTriggerRule rule;
    rule.id = id;
    rule.name = "App Rule " + std::to_string(existingRules + 1);
    // Performance is used only if the offered presets include it; otherwise the rule falls back to
    // Automatic.
    rule.presetID = indexOf(presets, Preset::performance().id) >= 0 ? Preset::performance().id : Preset::automatic().id;
    if (!userApps.empty()) {
        rule.bundleIDs.push_back(userApps.front().bundleID);
        rule.appNames[userApps.front().bundleID] = userApps.front().name;
    }
    rule.enabled = !userApps.empty();
    rule.mode = AppTriggerRule::MatchMode::running;
    return rule;
}

// Swaps two rules and leaves the others in place: in A, B, C, index 2 with by -1 gives A, C, B. A
// target past either end yields nothing, so a move on an edge row is harmless.
std::optional<std::vector<AppTriggerRule>> movedAppTrigger(std::vector<AppTriggerRule> rules, int index, int by)
{
    const int target = index + by;
    if (!validIndex(rules, index) || !validIndex(rules, target) || by == 0)
        return std::nullopt;
    std::swap(rules[static_cast<std::size_t>(index)], rules[static_cast<std::size_t>(target)]);
    return rules;
}

std::optional<std::vector<AppTriggerRule>> deletedAppTrigger(std::vector<AppTriggerRule> rules, int index)
{
    if (!validIndex(rules, index))
        return std::nullopt;
    rules.erase(rules.begin() + index);
    return rules;
}

std::vector<std::vector<AppTriggerRule>>
appAdded(std::vector<AppTriggerRule> rules, int index, const std::string& bundleID, const std::string& name)
{
    if (!validIndex(rules, index))
        return {};
    // This reference points into `rules`, so it may be used only until the list is moved into
    // `writes` below.
    AppTriggerRule& rule = rules[static_cast<std::size_t>(index)];
    if (static_cast<int>(rule.bundleIDs.size()) >= maxAppsPerRule ||
        std::find(rule.bundleIDs.begin(), rule.bundleIDs.end(), bundleID) != rule.bundleIDs.end())
        return {};
    rule.bundleIDs.push_back(bundleID);
    // Copies the list before the name is set, which makes the first write carry the identifier
    // alone.
    std::vector<std::vector<AppTriggerRule>> writes{rules};
    rule.appNames[bundleID] = name;
    writes.push_back(std::move(rules));
    return writes;
}

std::optional<std::vector<AppTriggerRule>>
appRemoved(std::vector<AppTriggerRule> rules, int index, const std::string& bundleID)
{
    if (!validIndex(rules, index))
        return std::nullopt;
    auto& ids = rules[static_cast<std::size_t>(index)].bundleIDs;
    // remove shifts the kept identifiers forward in their order and erase cuts off the tail, so
    // repeated entries of the same identifier go together.
    ids.erase(std::remove(ids.begin(), ids.end(), bundleID), ids.end());
    return rules;
}

std::optional<ChosenApplication> chosenApplication(const std::filesystem::path& path,
                                                   std::string_view text,
                                                   const std::vector<std::filesystem::path>& applicationFolders,
                                                   std::string_view locale)
{
    if (path.extension() != ".desktop" || path.stem().empty())
        return std::nullopt;
    const std::string baseName = path.stem().string();
    std::string id = baseName;
    // Both paths are normalised as text, without touching the disk, so "." and ".." parts do not
    // spoil the comparison and symbolic links are not followed.
    const std::filesystem::path chosen = path.lexically_normal();
    for (const auto& folder : applicationFolders) {
        const std::filesystem::path relative = chosen.lexically_relative(folder.lexically_normal());
        // An empty result means no relative path can be formed, and a leading ".." means the file
        // lies outside this folder. The first folder that holds the file decides the id.
        if (relative.empty() || *relative.begin() == "..")
            continue;
        // For a folder /usr/share/applications, the file kde/viewer.desktop below it becomes
        // "kde/viewer" and then the id "kde-viewer". Outside the folders the id would be just
        // "viewer".
        std::string below = relative.string();
        below.resize(below.size() - std::string_view(".desktop").size());
        std::replace(below.begin(), below.end(), '/', '-');
        id = below;
        break;
    }
    if (auto entry = DesktopEntryIndex::parse(text, id, locale))
        return ChosenApplication{id, entry->name};
    // No name of its own: a second main group supplies one, which counts only where the file has
    // none (the first occurrence of a key counts); a control character marks it as ours.
    const std::string marker = "\x01";
    const auto unnamed =
        DesktopEntryIndex::parse(std::string(text) + "\n[Desktop Entry]\nName=" + marker + "\n", id, locale);
    // Getting the marker back shows that the name was all the entry lacked, so the file name can
    // replace it. If parsing still fails, the entry was refused for another reason and is not
    // accepted.
    if (!unnamed || unnamed->name != marker)
        return std::nullopt;
    return ChosenApplication{id, baseName};
}

} // namespace tavelin
