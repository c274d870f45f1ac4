#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/automation/AppTriggerRule.h"
#include "app/automation/RunningAppInfo.h"
#include "app/model/PowerSourceRules.h"
#include "platform/Uuid.h"

namespace tavelin {

class FanController;

// The Automation pane: power-source switching, the low-battery fallback and the app trigger rules.
// What it reads, what it shows, and the edits it makes, as pure functions from the stored value to
// the one value written back. Qt-free.

// One choice of a preset picker: a preset's name standing for its id.
struct PresetOption
{
    Uuid id;
    std::string name;
    bool operator==(const PresetOption&) const = default;
};

// The built-ins this Mac offers, then the user's presets in their stored order.
std::vector<PresetOption> settingsPresetOptions(bool hasChassisSensors, const std::vector<PresetOption>& customPresets);
std::vector<PresetOption> settingsPresetOptions(const FanController& controller);

inline constexpr int maxAppsPerRule = 32;
inline constexpr int maxAppTriggerRules = 32;

struct PowerSourceInput
{
    PowerSourceRules rules;
    std::vector<PresetOption> presets;
    bool operator==(const PowerSourceInput&) const = default;
};
PowerSourceInput powerSourceInput(const FanController& controller);

// A picker over "No change" / "Same as Battery" (index 0) and the presets; index -1 when the stored
// preset is none of them.
struct OptionalPresetPicker
{
    std::vector<std::string> titles;
    int index = 0;
    bool operator==(const OptionalPresetPicker&) const = default;
};

struct PowerSourceModel
{
    bool enabled = false;
    OptionalPresetPicker acPicker;
    OptionalPresetPicker batteryPicker;
    bool copyToBatteryEnabled = false;
    bool copyToAdapterEnabled = false;
    bool lowBatteryOn = false;
    // Only while lowBatteryOn.
    int threshold = 20;
    std::string thresholdLabel;
    OptionalPresetPicker lowBatteryPicker;
    bool operator==(const PowerSourceModel&) const = default;
};
PowerSourceModel powerSourceModel(const PowerSourceInput& input);

inline constexpr int lowBatteryThresholdMinimum = 5;
inline constexpr int lowBatteryThresholdMaximum = 50;
inline constexpr int lowBatteryThresholdStep = 5;
inline constexpr int lowBatteryThresholdDefault = 20;

// The preset at a picker index of `presets` (index 0: none), or nothing for an index out of range.
std::optional<std::optional<Uuid>> presetAtPickerIndex(const std::vector<PresetOption>& presets, int index);

// Switching the low-battery fallback: the values written, in order (turning it on writes the
// threshold, then Automatic when no low-battery preset is set).
std::vector<PowerSourceRules> lowBatteryToggled(const PowerSourceRules& rules, bool on);

// --- App triggers ---

// The running applications are not part of it: they are read afresh when the "+ Add App" menu
// opens and when a rule is added (a look at the process table, too slow for every refresh).
struct AppTriggersInput
{
    std::vector<AppTriggerRule> rules;
    std::vector<PresetOption> presets;
    bool operator==(const AppTriggersInput&) const = default;
};
AppTriggersInput appTriggersInput(const FanController& controller);

struct AppChipModel
{
    std::string bundleID;
    std::string title;
    std::string removeHelp;
    bool operator==(const AppChipModel&) const = default;
};

struct AppMenuItem
{
    std::string bundleID;
    std::string name;
    bool operator==(const AppMenuItem&) const = default;
};

struct AppTriggerRowModel
{
    Uuid id;
    int index = 0;
    bool enabled = false;
    std::string name;
    bool moveUpEnabled = false;
    bool moveDownEnabled = false;
    std::string moveUpHelp;
    std::string moveDownHelp;
    std::string deleteHelp;
    // Into the pane's preset list; -1 when the rule's preset is not in it.
    int presetIndex = -1;
    // 0 running, 1 frontmost.
    int modeIndex = 0;
    bool showsAddMenu = true;
    std::string appsCaption;
    std::vector<AppChipModel> chips;
    bool operator==(const AppTriggerRowModel&) const = default;
};

struct AppTriggersModel
{
    bool showsEmptyText = true;
    std::vector<std::string> presetTitles;
    std::vector<AppTriggerRowModel> rows;
    bool addEnabled = true;
    bool operator==(const AppTriggersModel&) const = default;
};
AppTriggersModel appTriggersModel(const AppTriggersInput& input);

// The running applications "+ Add App" offers for a rule: those not in it yet, in their order. The
// menu shows a divider after "Choose App…" only when there is one.
std::vector<AppMenuItem> appMenuItems(const std::vector<std::string>& ruleBundleIDs,
                                      const std::vector<RunningAppInfo>& userApps);

// The edits. Each returns the list to write, or nothing when the edit changes nothing (a stale
// position, a full rule, a duplicate).
AppTriggerRule newAppTriggerRule(int existingRules,
                                 const std::vector<PresetOption>& presets,
                                 const std::vector<RunningAppInfo>& userApps,
                                 Uuid id);
std::optional<std::vector<AppTriggerRule>> movedAppTrigger(std::vector<AppTriggerRule> rules, int index, int by);
std::optional<std::vector<AppTriggerRule>> deletedAppTrigger(std::vector<AppTriggerRule> rules, int index);
// Adding an application is two writes: its identifier, then its name.
std::vector<std::vector<AppTriggerRule>>
appAdded(std::vector<AppTriggerRule> rules, int index, const std::string& bundleID, const std::string& name);
std::optional<std::vector<AppTriggerRule>>
appRemoved(std::vector<AppTriggerRule> rules, int index, const std::string& bundleID);
// One field of the rule at `index` changed; nothing for a stale position.
template <class Edit>
std::optional<std::vector<AppTriggerRule>> appTriggerEdited(std::vector<AppTriggerRule> rules, int index, Edit edit)
{
    if (index < 0 || index >= static_cast<int>(rules.size()))
        return std::nullopt;
    edit(rules[static_cast<std::size_t>(index)]);
    return rules;
}

// An application chosen as a desktop entry file, parsed and never run: its id is the desktop-file
// id (the path below the applications folder holding it, "/" as "-", without ".desktop"; the file
// name without ".desktop" outside them); its name is Name[locale], else Name, else the file name
// without ".desktop". Nothing for a file that is not a visible application's ".desktop" entry.
struct ChosenApplication
{
    std::string bundleID;
    std::string name;
    bool operator==(const ChosenApplication&) const = default;
};
std::optional<ChosenApplication> chosenApplication(const std::filesystem::path& path,
                                                   std::string_view text,
                                                   const std::vector<std::filesystem::path>& applicationFolders,
                                                   std::string_view locale);

} // namespace tavelin
