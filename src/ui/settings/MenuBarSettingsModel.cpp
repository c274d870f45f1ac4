/*
 * Turns the controller's menu-bar and popover settings into plain data for the pane, and works out
 * the new configuration for each edit. menuBarSettingsInput() gathers what is needed from the
 * controller, and menuBarSettingsModel() derives rows, pickers and labels from that input alone.
 * The edit functions take a configuration by value and return the changed copy, with nullopt where
 * an edit does not apply; storing the result is left to the caller. Picker positions are laid out
 * in menuBarSettingsModel() and decoded in fanChosen() and sensorChosen(), so these must change
 * together.
 */
#include "ui/settings/MenuBarSettingsModel.h"

#include <algorithm>

#include "app/control/FanController.h"
#include "app/model/Preset.h"

namespace tavelin {

namespace {

// Of three rows, index 0 can only move down, index 2 only up, and index 1 both ways; a single row
// can do neither.
OrderedRowModel orderedRow(std::string label, int index, int count)
{
    OrderedRowModel row;
    row.moveUpEnabled = index > 0;
    row.moveDownEnabled = index + 1 < count;
    row.moveUpHelp = "Move " + label + " up";
    row.moveDownHelp = "Move " + label + " down";
    // The label is moved from last, because both help texts above still read it.
    row.label = std::move(label);
    return row;
}

bool lists(const MenuBarConfig& config, MenuBarConfig::Readout readout)
{
    return std::find(config.items.begin(), config.items.end(), readout) != config.items.end();
}

} // namespace

std::string_view popoverSectionTitle(PopoverConfig::Section section)
{
    switch (section) {
    case PopoverConfig::Section::fans:
        return "Fans";
    case PopoverConfig::Section::systemMetrics:
        return "System summary";
    case PopoverConfig::Section::topProcesses:
        return "Top CPU processes";
    case PopoverConfig::Section::temperatures:
        return "Temperatures";
    case PopoverConfig::Section::presets:
        return "Presets & timers";
    }
    // The switch has no default, so a compiler can warn when a new section lacks a title. A value
    // outside the enumerators gets an empty one.
    return {};
}

std::string_view menuBarLayoutLabel(MenuBarConfig::Layout layout)
{
    return layout == MenuBarConfig::Layout::stacked ? "Compact two-line" : "Single line";
}

// Collects in one value what the model depends on. Names of fans and sensors are included only
// while a listed readout needs their picker.
MenuBarSettingsInput menuBarSettingsInput(const FanController& controller)
{
    MenuBarSettingsInput input;
    input.menuBar = controller.menuBarConfig();
    input.popover = controller.popoverConfig();
    if (!input.menuBar.items.empty()) {
        // The formatted values read the reading and the unit without recording them: record both,
        // so the values follow each reading and a change of unit.
        static_cast<void>(controller.liveFans());
        static_cast<void>(controller.unit());
    }
    // The values are stored in the order of the items; menuBarSettingsModel() pairs the two by
    // index.
    for (const MenuBarConfig::Readout readout : input.menuBar.items)
        input.readoutValues.push_back(controller.formattedMenuBarReadout(readout));
    const bool fanSources = lists(input.menuBar, MenuBarConfig::Readout::fanRPM) ||
                            lists(input.menuBar, MenuBarConfig::Readout::fanPercent);
    // The live lists only while a picker shows them: they change with every reading.
    if (fanSources) {
        for (const Fan& fan : controller.liveFans())
            input.fans.emplace_back(fan.id, fan.name);
    }
    if (lists(input.menuBar, MenuBarConfig::Readout::customSensor)) {
        for (const Sensor& sensor : controller.liveSensors())
            input.sensors.emplace_back(sensor.id, sensor.name);
    }
    input.presets = settingsPresetOptions(controller);
    return input;
}

MenuBarSettingsModel menuBarSettingsModel(const MenuBarSettingsInput& input)
{
    const MenuBarConfig& config = input.menuBar;
    MenuBarSettingsModel model;
    model.showIcon = config.showIcon;
    model.showControlMarker = config.showControlMarker;
    // This is the layout's position in the combo box, which is filled from allLayouts.
    model.layoutIndex = config.layout == MenuBarConfig::Layout::stacked ? 1 : 0;
    model.showsNoReadoutsText = config.items.empty();
    const int count = static_cast<int>(config.items.size());
    for (int index = 0; index < count; ++index) {
        const MenuBarConfig::Readout readout = config.items[static_cast<std::size_t>(index)];
        ReadoutRowModel row;
        row.readout = readout;
        const std::string label(MenuBarConfig::label(readout));
        row.row = orderedRow(label, index, count);
        // If the input holds fewer values than items, the row gets an empty value instead of a
        // read past the end.
        row.value = static_cast<std::size_t>(index) < input.readoutValues.size()
                        ? input.readoutValues[static_cast<std::size_t>(index)]
                        : std::string();
        row.removeHelp = "Remove " + label;
        model.readouts.push_back(std::move(row));
    }
    // Offers the readouts not yet listed, in the fixed order of allReadouts. Readouts and labels
    // grow together, since the pane reads both with the same index.
    for (const MenuBarConfig::Readout readout : MenuBarConfig::allReadouts) {
        if (!lists(config, readout)) {
            model.availableReadouts.push_back(readout);
            model.availableLabels.emplace_back(MenuBarConfig::label(readout));
        }
    }
    if (lists(config, MenuBarConfig::Readout::fanRPM) || lists(config, MenuBarConfig::Readout::fanPercent)) {
        SourcePicker picker;
        picker.titles.push_back("Fastest fan");
        // -1 stands for the fastest fan, the extra entry at position 0. Real fans follow one place
        // later: with ids 0 and 1 and a stored fanIndex of 1, the picker's index is 2. Once an
        // index is set, later matches do not replace it.
        if (config.fanIndex == -1)
            picker.index = 0;
        for (std::size_t i = 0; i < input.fans.size(); ++i) {
            picker.titles.push_back(input.fans[i].second);
            if (input.fans[i].first == config.fanIndex && picker.index < 0)
                picker.index = static_cast<int>(i) + 1;
        }
        model.fanPicker = picker;
    }
    if (lists(config, MenuBarConfig::Readout::customSensor)) {
        // This picker has no extra entry, so its positions equal those in input.sensors.
        SourcePicker picker;
        for (std::size_t i = 0; i < input.sensors.size(); ++i) {
            picker.titles.push_back(input.sensors[i].second);
            if (input.sensors[i].first == config.customSensorID && picker.index < 0)
                picker.index = static_cast<int>(i);
        }
        model.sensorPicker = picker;
    }
    const auto& sections = input.popover.sections;
    const int sectionCount = static_cast<int>(sections.size());
    for (int index = 0; index < sectionCount; ++index) {
        const PopoverConfig::Section section = sections[static_cast<std::size_t>(index)];
        PopoverSectionRowModel row;
        row.section = section;
        row.row = orderedRow(std::string(popoverSectionTitle(section)), index, sectionCount);
        row.visible = input.popover.hiddenSections.count(section) == 0;
        model.sections.push_back(std::move(row));
    }
    for (const PresetOption& preset : input.presets) {
        // The automatic preset is shown even if its id is among the hidden ones, and its box is
        // disabled; popoverPresetShown() refuses the same edit.
        const bool automatic = preset.id == Preset::automatic().id;
        model.presets.push_back(
            {preset.id, preset.name, automatic || input.popover.hiddenPresetIDs.count(preset.id) == 0, !automatic});
    }
    return model;
}

// The items are moved out of the local copy, so a refused move leaves the caller's configuration
// untouched.
std::optional<MenuBarConfig> readoutMoved(MenuBarConfig config, int index, int by)
{
    auto items = swappedWithNeighbour(std::move(config.items), index, by);
    if (!items)
        return std::nullopt;
    config.items = std::move(*items);
    return config;
}

std::optional<MenuBarConfig> readoutRemoved(MenuBarConfig config, int index)
{
    // The check comes first because erasing at or beyond the end is undefined.
    if (index < 0 || index >= static_cast<int>(config.items.size()))
        return std::nullopt;
    config.items.erase(config.items.begin() + index);
    return config;
}

// Appends at the end without looking for a duplicate; the add menu offers only readouts that are
// not listed yet.
MenuBarConfig readoutAdded(MenuBarConfig config, MenuBarConfig::Readout readout)
{
    config.items.push_back(readout);
    return config;
}

std::optional<MenuBarConfig> fanChosen(MenuBarConfig config, const MenuBarSettingsInput& input, int index)
{
    if (index == 0) {
        config.fanIndex = -1;
        return config;
    }
    // The index may equal the number of fans because position 0 is taken by the fastest fan: with
    // two fans, index 2 is valid and means fans[1].
    if (index < 0 || index > static_cast<int>(input.fans.size()))
        return std::nullopt;
    config.fanIndex = input.fans[static_cast<std::size_t>(index - 1)].first;
    return config;
}

// Stores the sensor's id rather than its position, so the choice does not depend on the order of
// the live list.
std::optional<MenuBarConfig> sensorChosen(MenuBarConfig config, const MenuBarSettingsInput& input, int index)
{
    if (index < 0 || index >= static_cast<int>(input.sensors.size()))
        return std::nullopt;
    config.customSensorID = input.sensors[static_cast<std::size_t>(index)].first;
    return config;
}

std::optional<PopoverConfig> popoverSectionMoved(PopoverConfig config, int index, int by)
{
    auto sections = swappedWithNeighbour(std::move(config.sections), index, by);
    if (!sections)
        return std::nullopt;
    config.sections = std::move(*sections);
    return config;
}

// Only the hidden sections are recorded, so a section that was never touched counts as shown. Its
// place in the order is kept while it is hidden.
PopoverConfig popoverSectionShown(PopoverConfig config, PopoverConfig::Section section, bool shown)
{
    if (shown)
        config.hiddenSections.erase(section);
    else
        config.hiddenSections.insert(section);
    return config;
}

std::optional<PopoverConfig> popoverPresetShown(PopoverConfig config, const Uuid& preset, bool shown)
{
    // The automatic preset must stay reachable, so neither showing nor hiding it changes anything.
    if (preset == Preset::automatic().id)
        return std::nullopt;
    if (shown)
        config.hiddenPresetIDs.erase(preset);
    else
        config.hiddenPresetIDs.insert(preset);
    return config;
}

} // namespace tavelin
