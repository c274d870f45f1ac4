#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/Fan.h"
#include "app/model/MenuBarConfig.h"
#include "app/model/PopoverConfig.h"
#include "platform/Uuid.h"
#include "ui/settings/AutomationSettingsModel.h"

namespace tavelin {

class FanController;

// The "Menu & Popover" pane: the menu-bar label's look, its readouts in order and their sources,
// the popover's sections and the presets it offers. What it reads, what it shows, and the edits,
// as pure functions from the stored setting to the one value written back. Qt-free.

struct MenuBarSettingsInput
{
    MenuBarConfig menuBar;
    PopoverConfig popover;
    // The value each listed readout shows now, by position in menuBar.items.
    std::vector<std::string> readoutValues;
    std::vector<std::pair<FanId, std::string>> fans;
    std::vector<std::pair<std::string, std::string>> sensors; // id, name
    std::vector<PresetOption> presets;
    bool operator==(const MenuBarSettingsInput&) const = default;
};
MenuBarSettingsInput menuBarSettingsInput(const FanController& controller);

// One row of an ordered list with its two move buttons.
struct OrderedRowModel
{
    std::string label;
    bool moveUpEnabled = false;
    bool moveDownEnabled = false;
    std::string moveUpHelp;
    std::string moveDownHelp;
    bool operator==(const OrderedRowModel&) const = default;
};

struct ReadoutRowModel
{
    MenuBarConfig::Readout readout = MenuBarConfig::Readout::cpuTemp;
    OrderedRowModel row;
    std::string value;
    std::string removeHelp;
    bool operator==(const ReadoutRowModel&) const = default;
};

// A picker over titled values; index -1 (no selection) when the stored value matches none.
struct SourcePicker
{
    std::vector<std::string> titles;
    int index = -1;
    bool operator==(const SourcePicker&) const = default;
};

struct PopoverSectionRowModel
{
    PopoverConfig::Section section = PopoverConfig::Section::fans;
    OrderedRowModel row;
    bool visible = true;
    bool operator==(const PopoverSectionRowModel&) const = default;
};

struct PopoverPresetRowModel
{
    Uuid id;
    std::string name;
    bool shown = true;
    bool enabled = true;
    bool operator==(const PopoverPresetRowModel&) const = default;
};

struct MenuBarSettingsModel
{
    bool showIcon = true;
    bool showControlMarker = true;
    int layoutIndex = 0;
    bool showsNoReadoutsText = false;
    std::vector<ReadoutRowModel> readouts;
    // The readouts "Add readout…" offers; no menu when empty.
    std::vector<MenuBarConfig::Readout> availableReadouts;
    std::vector<std::string> availableLabels;
    std::optional<SourcePicker> fanPicker;
    std::optional<SourcePicker> sensorPicker;
    std::vector<PopoverSectionRowModel> sections;
    std::vector<PopoverPresetRowModel> presets;
    bool operator==(const MenuBarSettingsModel&) const = default;
};
MenuBarSettingsModel menuBarSettingsModel(const MenuBarSettingsInput& input);

std::string_view popoverSectionTitle(PopoverConfig::Section section);
std::string_view menuBarLayoutLabel(MenuBarConfig::Layout layout);

// A neighbour swap at `index` (by −1 or +1); nothing when there is no neighbour.
template <class T> std::optional<std::vector<T>> swappedWithNeighbour(std::vector<T> items, int index, int by)
{
    const int target = index + by;
    const int count = static_cast<int>(items.size());
    if ((by != -1 && by != 1) || index < 0 || index >= count || target < 0 || target >= count)
        return std::nullopt;
    std::swap(items[static_cast<std::size_t>(index)], items[static_cast<std::size_t>(target)]);
    return items;
}

std::optional<MenuBarConfig> readoutMoved(MenuBarConfig config, int index, int by);
std::optional<MenuBarConfig> readoutRemoved(MenuBarConfig config, int index);
MenuBarConfig readoutAdded(MenuBarConfig config, MenuBarConfig::Readout readout);
// The fan picker's index 0 is "Fastest fan" (-1), then the fans in order.
std::optional<MenuBarConfig> fanChosen(MenuBarConfig config, const MenuBarSettingsInput& input, int index);
std::optional<MenuBarConfig> sensorChosen(MenuBarConfig config, const MenuBarSettingsInput& input, int index);
std::optional<PopoverConfig> popoverSectionMoved(PopoverConfig config, int index, int by);
PopoverConfig popoverSectionShown(PopoverConfig config, PopoverConfig::Section section, bool shown);
// Automatic cannot be hidden: nothing for it.
std::optional<PopoverConfig> popoverPresetShown(PopoverConfig config, const Uuid& preset, bool shown);

} // namespace tavelin
