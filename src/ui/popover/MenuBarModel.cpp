/*
 * Computes what the popover shows as plain values, in two steps. First a function copies from the
 * controller what one section depends on; then another turns that copy into texts, tints and flags
 * without touching the controller. Inputs are compared to find out whether anything changed, so
 * whatever affects a section's look has to be in its input, and whatever does not is best left
 * out. Small helpers between the two steps hold the choices: which sensors and presets to show,
 * which subtitle a fan gets, how tall the scroll area is.
 */
#include "ui/popover/MenuBarModel.h"

#include "app/control/FanController.h"
#include "app/dashboard/DisplayFormat.h"
#include "ui/common/NumberText.h"
#include "ui/common/ThermalStateStyle.h"
#include "ui/sensors/SensorRanking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavelin {

namespace {

// A speed as a whole number with the fraction dropped; a reading that is not a number shows none.
std::string wholeRPM(double rpm)
{
    // Catches infinities as well as NaN.
    if (!std::isfinite(rpm))
        return "—";
    // Truncated first, so 1499.9 is passed on as 1499 and not rounded up to 1500.
    return numberText::whole(std::trunc(rpm));
}

} // namespace

// ---- Header ---------------------------------------------------------------------------------

MenuBarHeaderInput menuBarHeaderInput(const FanController& controller)
{
    MenuBarHeaderInput input;
    input.thermalGuardActive = controller.thermalGuardActive();
    // The details are read only while the guard is active. Otherwise they keep their defaults, so
    // a change of thermal state does not make the header's input differ when no line would show
    // it.
    if (input.thermalGuardActive) {
        input.thermalGuardConfirmed = controller.thermalGuardConfirmed();
        input.thermalState = controller.liveStats().thermalState;
    }
    input.activation = activationStatusInput(controller);
    return input;
}

MenuBarHeaderModel makeMenuBarHeader(const MenuBarHeaderInput& input, WallTime now)
{
    MenuBarHeaderModel model;
    if (input.thermalGuardActive) {
        const std::string state(thermalStateName(input.thermalState));
        model.thermalGuardLine = input.thermalGuardConfirmed
                                     ? "Thermal pressure (" + state + ") — constrained fans handed to macOS"
                                     : "Thermal pressure (" + state + ") — returning constrained fans to macOS…";
    }
    // Built whether or not the guard is active, so the guard line and the banner can show
    // together.
    model.banner = ActivationStatus::build(input.activation, now, ActivationWording::popover);
    return model;
}

// ---- Scroll area height ---------------------------------------------------------------------

double acceptedContentHeight(double current, double reported)
{
    // With 360 kept, a report of 360.4 changes nothing and 361 is taken. The comparison is with
    // the kept height and not the last report, so small steps add up: 360.4 and then 360.8 ends at
    // 360.8. A zero, negative or NaN report keeps the current height.
    if (reported > 0 && std::abs(reported - current) > 0.5)
        return reported;
    return current;
}

double scrollAreaHeight(double contentHeight, double room)
{
    // Never below the minimum, even with less room or a NaN room, because std::clamp below is
    // undefined when its upper bound is under its lower one.
    const double most = std::isnan(room) ? popoverHeight::minimum : std::max(popoverHeight::minimum, room);
    // NaN means not measured yet. The initial 360 still has to fit: with room for 300 the result
    // is 300. Once measured, in a room of 700, content of 500 gives 500, 20 gives 44 and 900 gives
    // 700.
    if (std::isnan(contentHeight))
        return std::min(popoverHeight::initial, most);
    return std::clamp(contentHeight, popoverHeight::minimum, most);
}

// ---- Sections, status row, helper line ------------------------------------------------------

MenuBarLayoutInput menuBarLayoutInput(const FanController& controller)
{
    MenuBarLayoutInput input;
    input.visibleSections = controller.popoverConfig().visibleSections();
    input.menuBarControlling = controller.menuBarControlling();
    const auto& modes = controller.modes();
    input.allModesAutomatic =
        std::all_of(modes.begin(), modes.end(), [](const auto& entry) { return entry.second.isAuto(); });
    input.helperLine = helperStatusSummary(controller.helperState());
    return input;
}

MenuBarLayoutModel makeMenuBarLayout(const MenuBarLayoutInput& input)
{
    MenuBarLayoutModel model;
    model.sections = input.visibleSections;
    const auto shows = [&](PopoverConfig::Section section) {
        return std::find(model.sections.begin(), model.sections.end(), section) != model.sections.end();
    };
    if (!shows(PopoverConfig::Section::fans) && !shows(PopoverConfig::Section::presets)) {
        StatusRowModel row;
        row.text = input.menuBarControlling ? menuBarText::controlling : menuBarText::automatic;
        row.divider = !model.sections.empty();
        // Wider than the condition for the text: a stored mode that is not automatic enables the
        // button even while the text says the fans are on Automatic.
        row.returnEnabled = input.menuBarControlling || !input.allModesAutomatic;
        model.statusRow = row;
    }
    model.helperLine = input.helperLine;
    return model;
}

const char* popoverSectionID(PopoverConfig::Section section)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a section is added.
    switch (section) {
    case PopoverConfig::Section::fans:
        return "fans";
    case PopoverConfig::Section::systemMetrics:
        return "systemMetrics";
    case PopoverConfig::Section::topProcesses:
        return "topProcesses";
    case PopoverConfig::Section::temperatures:
        return "temperatures";
    case PopoverConfig::Section::presets:
        return "presets";
    }
    return "";
}

// ---- Temperatures ---------------------------------------------------------------------------

std::vector<Sensor> representativeSensors(const std::vector<Sensor>& sensors)
{
    std::vector<Sensor> result;
    // By identifier: a reading that is not a number never equals itself, and a whole-value
    // comparison would take such a sensor twice.
    const auto taken = [&result](const Sensor& sensor) {
        return std::any_of(result.begin(), result.end(), [&](const Sensor& kept) { return kept.id == sensor.id; });
    };
    // An identifier that is not present is skipped without a placeholder, so the rows after it
    // move up.
    for (const char* id : {"cpu.avg", "gpu.avg", "chip.max"}) {
        const auto found = std::find_if(sensors.begin(), sensors.end(), [id](const Sensor& s) { return s.id == id; });
        if (found != sensors.end())
            result.push_back(*found);
    }
    // The taken check matters when a sensor picked by identifier above also belongs to one of
    // these groups: the group then gives its next sensor, or none.
    for (const SensorGroup group : {SensorGroup::storage, SensorGroup::battery, SensorGroup::system}) {
        const auto found = std::find_if(sensors.begin(), sensors.end(),
                                        [&](const Sensor& s) { return s.group == group && !taken(s); });
        if (found != sensors.end())
            result.push_back(*found);
    }
    if (!result.empty())
        return result;
    // Limited to the list's size, since an end iterator past it would be undefined; an empty list
    // gives an empty summary.
    return {sensors.begin(), sensors.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(sensors.size(), 5))};
}

TemperaturesSectionInput temperaturesSectionInput(const FanController& controller)
{
    TemperaturesSectionInput input;
    for (const Sensor& sensor : controller.liveSensors()) {
        if (sensor.group != SensorGroup::other)
            input.readings.push_back({sensor, controller.peakValue(sensor.id)});
    }
    input.unit = controller.unit();
    input.gpuPowerGated = controller.liveGPUPowerGated();
    return input;
}

TemperaturesSectionModel makeTemperaturesSection(const TemperaturesSectionInput& input, bool showAll)
{
    std::vector<Sensor> all;
    all.reserve(input.readings.size());
    for (const TemperatureReading& reading : input.readings)
        all.push_back(reading.sensor);
    std::vector<Sensor> candidates;
    // Sensors named "CPU Die…" are kept out of the summary and out of its fallback of five, but
    // they stay in the full list and in its count.
    std::copy_if(all.begin(), all.end(), std::back_inserter(candidates),
                 [](const Sensor& sensor) { return !sensor.name.starts_with("CPU Die"); });
    const std::vector<Sensor> summary = representativeSensors(candidates);

    TemperaturesSectionModel model;
    // The summary is measured against the full list even when everything is shown, so the way back
    // stays available. With 12 readings and 6 in the summary, the text is "Show all (12)", then
    // "Summary" once expanded.
    if (summary.size() < all.size())
        model.toggleText = showAll ? std::string(menuBarText::summary) : "Show all (" + std::to_string(all.size()) + ")";
    const std::vector<Sensor>& shown = showAll ? all : summary;
    for (const Sensor& sensor : shown) {
        const auto reading = std::find_if(input.readings.begin(), input.readings.end(),
                                          [&](const TemperatureReading& r) { return r.sensor.id == sensor.id; });
        // The shown sensors come from these same readings, so the lookup finds one; the fallback
        // only keeps the end iterator from being dereferenced.
        const double peak = reading != input.readings.end() ? reading->peak : -INFINITY;
        // The text follows the chosen unit, while the tint, the value and the peak use the figures
        // as the controller gave them.
        model.rows.push_back({sensor.id, sensor.name, format(input.unit, sensor.value),
                              temperatureTextTint(sensor.value), sensor.value, peak});
    }
    // Depends on the rows shown and not on all readings: a GPU sensor left out of the summary
    // still lets the idle note appear there, and "Show all" then removes it.
    model.showsGPUIdle = input.gpuPowerGated && std::none_of(shown.begin(), shown.end(), [](const Sensor& sensor) {
                             return sensor.group == SensorGroup::gpu;
                         });
    return model;
}

// ---- System metrics -------------------------------------------------------------------------

std::vector<MetricItem> metricItems(const SystemSnapshot& stats)
{
    std::vector<MetricItem> items;
    // A figure the system did not report gets no item at all. Loads are fractions, so 0.42 is
    // passed on as 42 percent.
    if (stats.cpuLoad)
        items.push_back({"CPU", numberText::percent(*stats.cpuLoad * 100), "cpu", Tint::purple});
    if (stats.gpuLoad)
        items.push_back({"GPU", numberText::percent(*stats.gpuLoad * 100), "square.stack.3d.up.fill", Tint::indigo});
    if (stats.systemPower)
        items.push_back({"Power", numberText::watts(*stats.systemPower), "bolt.fill", Tint::orange});
    if (stats.batteryPercent) {
        // The first match wins: charging is green, running without external power is orange. Red
        // needs external power, an adapter input below 1 and a battery power above 1, for example
        // 0.4 and 12. If either figure is missing, the tint stays blue.
        Tint tint = Tint::blue;
        if (stats.isCharging)
            tint = Tint::green;
        else if (!stats.onACPower)
            tint = Tint::orange;
        else if (stats.adapterInput && stats.batteryPowerSMC && *stats.adapterInput < 1 && *stats.batteryPowerSMC > 1)
            tint = Tint::red;
        items.push_back({"Battery", std::to_string(*stats.batteryPercent) + "%",
                         stats.isCharging ? "battery.100percent.bolt" : "battery.75percent", tint});
    }
    items.push_back({"Thermal", std::string(thermalStateName(stats.thermalState)), "thermometer.variable",
                     thermalStateTint(stats.thermalState)});
    if (stats.isLowPowerMode)
        items.push_back({"Power Mode", "Low Power", "leaf.fill", Tint::orange});
    return items;
}

SystemSnapshot metricsSectionInput(const FanController& controller)
{
    const SystemSnapshot& live = controller.liveStats();
    // Starts from defaults and copies field by field. A field that metricItems begins to read must
    // be added here too, or the section would see its default and never its live value.
    SystemSnapshot input;
    input.cpuLoad = live.cpuLoad;
    input.gpuLoad = live.gpuLoad;
    input.systemPower = live.systemPower;
    input.batteryPercent = live.batteryPercent;
    input.isCharging = live.isCharging;
    input.onACPower = live.onACPower;
    input.adapterInput = live.adapterInput;
    input.batteryPowerSMC = live.batteryPowerSMC;
    input.thermalState = live.thermalState;
    input.isLowPowerMode = live.isLowPowerMode;
    return input;
}

// ---- Fans -----------------------------------------------------------------------------------

std::string fanSubtitle(const FanSubtitleInput& input)
{
    // The order is the priority: the guard hides every other state, then comes an unconfirmed
    // return to automatic, then the profile's own states, and last the plain description.
    if (input.thermalGuarded)
        return input.confirmedHandedBack ? "Thermal guard → macOS Automatic" : "Thermal guard (returning…)";
    if (input.mode.isAuto() && input.needsAutoConfirmation)
        return "Returning to macOS Automatic…";
    if (std::holds_alternative<FanMode::Profile>(input.mode.value)) {
        // Asked for profile mode only; a fan handed off in another mode shows its mode
        // description.
        if (input.handedOff)
            return input.confirmedHandedBack ? "Idle → macOS Automatic" : "Idle (returning…)";
        // Without a winning input, a profile fan also falls through to the mode description.
        if (input.profileWinningInput)
            return *input.profileWinningInput;
    }
    return input.modeDescription;
}

PopoverFansInput popoverFansInput(FanController& controller)
{
    PopoverFansInput input;
    const auto& modes = controller.modes();
    for (const Fan& fan : controller.liveFans()) {
        PopoverFanInput entry;
        entry.fan = fan;
        const auto mode = modes.find(fan.id);
        // A fan with no stored mode gets a default-constructed one, so every live fan has an
        // entry.
        entry.mode = mode != modes.end() ? mode->second : FanMode {};
        entry.target = controller.desiredRPM(fan);
        const FanController::FanHandOffStatus status = controller.handOffStatus(fan.id);
        entry.subtitle.thermalGuarded = status.thermalGuarded;
        entry.subtitle.confirmedHandedBack = status.confirmedHandedBack;
        entry.subtitle.needsAutoConfirmation = status.needsAutoConfirmation;
        entry.subtitle.handedOff = status.handedOff;
        // Repeated inside the subtitle's input so that fanSubtitle can decide from that one
        // argument.
        entry.subtitle.mode = entry.mode;
        if (std::holds_alternative<FanMode::Profile>(entry.mode.value))
            entry.subtitle.profileWinningInput = controller.profileWinningInput(fan.id);
        entry.subtitle.modeDescription = controller.modeDescription(fan.id);
        input.fans.push_back(std::move(entry));
    }
    input.quickMode = controller.quickMode();
    input.helperConnected = std::holds_alternative<HelperStateConnected>(controller.helperState());
    return input;
}

PopoverFansModel makePopoverFans(const PopoverFansInput& input)
{
    PopoverFansModel model;
    model.picker = quickModePicker(input.quickMode, !input.fans.empty(), input.helperConnected);
    for (const PopoverFanInput& entry : input.fans) {
        PopoverFanModel fan;
        fan.id = entry.fan.id;
        fan.name = entry.fan.name;
        // A reading of 2345.8 shows as "2345 rpm", and one that is not finite as "— rpm".
        fan.speed = wholeRPM(entry.fan.currentRPM) + " rpm";
        fan.subtitle = fanSubtitle(entry.subtitle);
        if (const auto* constant = std::get_if<FanMode::Constant>(&entry.mode.value))
            fan.constantRPM = constant->rpm;
        fan.minRPM = entry.fan.minRPM;
        fan.maxRPM = entry.fan.maxRPM;
        fan.rangeBar = makeRPMRangeBar(entry.fan, entry.target, -INFINITY);
        model.fans.push_back(std::move(fan));
    }
    return model;
}

// ---- Top processes --------------------------------------------------------------------------

PopoverProcessesInput popoverProcessesInput(const FanController& controller)
{
    const auto& all = controller.liveTopProcesses();
    // Copied, so the input stays valid after the controller's list changes; a list shorter than
    // three is taken whole.
    return {{all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 3))}};
}

// ---- Presets --------------------------------------------------------------------------------

std::vector<Preset> popoverPresetList(const FanController& controller)
{
    std::vector<Preset> list = Preset::builtIns(controller.hasChassisSensors());
    const auto& custom = controller.customPresets();
    // The order set here carries through to the picker and the timer menu, since the later steps
    // filter and never sort.
    list.insert(list.end(), custom.begin(), custom.end());
    return list;
}

PopoverPresetsInput popoverPresetsInput(const FanController& controller)
{
    PopoverPresetsInput input;
    for (Preset& preset : popoverPresetList(controller)) {
        // Both questions are asked before the preset is moved into the input, because a moved-from
        // preset could no longer be identified.
        const bool active = controller.isActive(preset);
        const bool canApply = controller.canApply(preset);
        input.presets.push_back({std::move(preset), active, canApply});
    }
    input.hiddenPresetIDs = controller.popoverConfig().hiddenPresetIDs;
    input.canApplyCustomPreset = controller.canApplyCustomPreset();
    return input;
}

std::vector<Preset> visiblePresets(const std::vector<Preset>& list,
                                   const std::set<Uuid>& hidden,
                                   const std::function<bool(const Preset&)>& isActive)
{
    std::vector<Preset> visible;
    std::copy_if(list.begin(), list.end(), std::back_inserter(visible), [&](const Preset& preset) {
        // An active preset stays even when hidden, so the picker can show it as selected.
        return preset.id == Preset::automatic().id || !hidden.contains(preset.id) || isActive(preset);
    });
    return visible;
}

PresetsSectionModel makePresetsSection(const PopoverPresetsInput& input)
{
    std::vector<Preset> list;
    for (const PopoverPresetState& state : input.presets)
        list.push_back(state.preset);
    const auto stateOf = [&input](const Preset& preset) -> const PopoverPresetState& {
        // Dereferenced without a check, so it may only be asked about presets that came from this
        // input; list and visible both hold nothing else.
        return *std::find_if(input.presets.begin(), input.presets.end(),
                             [&](const PopoverPresetState& state) { return state.preset.id == preset.id; });
    };
    const std::vector<Preset> visible =
        visiblePresets(list, input.hiddenPresetIDs, [&](const Preset& preset) { return stateOf(preset).active; });

    PresetsSectionModel model;
    // No active preset is ever filtered out above, so finding none here means that none is active.
    // If several are, the first is selected.
    const auto active = std::find_if(visible.begin(), visible.end(),
                                     [&](const Preset& preset) { return stateOf(preset).active; });
    // Added before the presets, so that selected, still 0, points at it. With Automatic and one
    // other preset visible, the entries are Custom, Automatic and the other.
    if (active == visible.end())
        model.entries.push_back({std::nullopt, menuBarText::custom, true});
    for (const Preset& preset : visible) {
        // Taken before the entry is added, when the size equals the index it is about to get: if
        // the second preset is active, selected becomes 1.
        if (active != visible.end() && preset.id == active->id)
            model.selected = model.entries.size();
        model.entries.push_back({preset.id, preset.name, stateOf(preset).canApply});
    }
    model.timerEnabled = input.canApplyCustomPreset;
    // Filtered from the visible presets, so one hidden in the picker is missing from the timer
    // menu too, unless it is active.
    std::copy_if(visible.begin(), visible.end(), std::back_inserter(model.timerPresets),
                 [](const Preset& preset) { return preset.kind != Preset::Kind::automatic; });
    return model;
}

} // namespace tavelin
