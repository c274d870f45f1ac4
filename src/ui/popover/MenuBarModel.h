#pragma once

#include "app/control/QuickMode.h"
#include "app/hardware/ProcessSample.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/hardware/ThermalState.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "app/model/PopoverConfig.h"
#include "app/model/Preset.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "ui/common/ActivationStatus.h"
#include "ui/common/HelperStatusSummary.h"
#include "ui/dashboard/DashboardModel.h"
#include "ui/dashboard/FanCardModel.h"
#include "ui/style/Tint.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

class FanController;

// The menu-bar popover's view models: its header (thermal guard, activation banner), the list of
// sections with the status row and helper line below them, and each of the five sections. Each
// has what it reads of the controller (an input compared by ==) and what it shows (a model).
// Qt-free; MenuBarView draws them, MenuBarBinding observes one section each.

// ---- Header ---------------------------------------------------------------------------------

struct MenuBarHeaderInput
{
    bool thermalGuardActive = false;
    bool thermalGuardConfirmed = false;
    ThermalState thermalState = ThermalState::nominal;
    ActivationStatusInput activation;
    bool operator==(const MenuBarHeaderInput&) const = default;
};
MenuBarHeaderInput menuBarHeaderInput(const FanController& controller);

struct MenuBarHeaderModel
{
    std::optional<std::string> thermalGuardLine;
    ActivationStatus banner;
    // Without a thermal-guard line or a banner row there is no header, nor its divider.
    bool visible() const { return thermalGuardLine || banner.hasBanner(); }
    bool operator==(const MenuBarHeaderModel&) const = default;
};
// `now` gives an override its time left.
MenuBarHeaderModel makeMenuBarHeader(const MenuBarHeaderInput& input, WallTime now);

// ---- Scroll area height ---------------------------------------------------------------------

// The scroll area follows its content's height, from 44 points to what the screen has room for
// (the room), 360 until it is measured; only content taller than the room scrolls.
namespace popoverHeight {
inline constexpr double initial = 360;
inline constexpr double minimum = 44;
} // namespace popoverHeight
// The content height to keep after the content reports `reported`: the report when it is positive
// and more than half a point away from `current`, else `current`.
double acceptedContentHeight(double current, double reported);
// The scroll area's height for a content height, given the room the screen leaves it.
double scrollAreaHeight(double contentHeight, double room);

// ---- Sections, status row, helper line ------------------------------------------------------

struct MenuBarLayoutInput
{
    std::vector<PopoverConfig::Section> visibleSections;
    bool menuBarControlling = false;
    // Every stored mode is automatic (none stored counts as all).
    bool allModesAutomatic = true;
    std::optional<HelperStatusLine> helperLine;
    bool operator==(const MenuBarLayoutInput&) const = default;
};
MenuBarLayoutInput menuBarLayoutInput(const FanController& controller);

// The row under the sections when neither fans nor presets are shown.
struct StatusRowModel
{
    std::string text;
    // A divider above it, when a section is shown above it.
    bool divider = false;
    bool returnEnabled = false;
    bool operator==(const StatusRowModel&) const = default;
};

struct MenuBarLayoutModel
{
    std::vector<PopoverConfig::Section> sections;
    std::optional<StatusRowModel> statusRow;
    std::optional<HelperStatusLine> helperLine;
    bool operator==(const MenuBarLayoutModel&) const = default;
};
MenuBarLayoutModel makeMenuBarLayout(const MenuBarLayoutInput& input);

// A section's identifier: its raw value ("fans", "systemMetrics", …).
const char* popoverSectionID(PopoverConfig::Section section);

// ---- Temperatures ---------------------------------------------------------------------------

// The summary the section shows until the user asks for every sensor: "cpu.avg", "gpu.avg" and
// "chip.max" when present, then the first storage, battery and system sensor not already taken
// (by identifier), in that order; the first five sensors when none of these is present.
std::vector<Sensor> representativeSensors(const std::vector<Sensor>& sensors);

struct TemperatureReading
{
    Sensor sensor;
    double peak = 0;
    bool operator==(const TemperatureReading&) const = default;
};

struct TemperaturesSectionInput
{
    // Every live sensor outside "Other SMC Keys", in the controller's order, with its peak.
    std::vector<TemperatureReading> readings;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool gpuPowerGated = false;
    bool operator==(const TemperaturesSectionInput&) const = default;
};
TemperaturesSectionInput temperaturesSectionInput(const FanController& controller);

struct TemperatureRowModel
{
    std::string id;
    std::string name;
    std::string value;
    Tint valueTint = Tint::primary;
    double celsius = 0;
    double peak = 0;
    bool operator==(const TemperatureRowModel&) const = default;
};

struct TemperaturesSectionModel
{
    // "Show all (N)" or "Summary"; none when the summary already holds every sensor.
    std::optional<std::string> toggleText;
    std::vector<TemperatureRowModel> rows;
    bool showsGPUIdle = false;
    bool operator==(const TemperaturesSectionModel&) const = default;
};
TemperaturesSectionModel makeTemperaturesSection(const TemperaturesSectionInput& input, bool showAll);

// ---- System metrics -------------------------------------------------------------------------

struct MetricItem
{
    std::string label;
    std::string value;
    std::string symbol;
    Tint tint = Tint::secondary;
    bool operator==(const MetricItem&) const = default;
};
std::vector<MetricItem> metricItems(const SystemSnapshot& stats);
// The fields metricItems reads, and only those: other figures changing redraw nothing.
SystemSnapshot metricsSectionInput(const FanController& controller);

// ---- Fans -----------------------------------------------------------------------------------

struct FanSubtitleInput
{
    bool thermalGuarded = false;
    bool confirmedHandedBack = false;
    bool needsAutoConfirmation = false;
    // Handed to the system by its profile or its curve.
    bool handedOff = false;
    FanMode mode;
    std::optional<std::string> profileWinningInput;
    std::string modeDescription;
    bool operator==(const FanSubtitleInput&) const = default;
};
std::string fanSubtitle(const FanSubtitleInput& input);

struct PopoverFanInput
{
    Fan fan;
    FanMode mode;
    std::optional<double> target;
    FanSubtitleInput subtitle;
    bool operator==(const PopoverFanInput&) const = default;
};

struct PopoverFansInput
{
    std::vector<PopoverFanInput> fans;
    std::optional<QuickMode> quickMode;
    bool helperConnected = false;
    bool operator==(const PopoverFansInput&) const = default;
};
PopoverFansInput popoverFansInput(FanController& controller);

struct PopoverFanModel
{
    FanId id = 0;
    std::string name;
    std::string speed;
    std::string subtitle;
    // The fixed speed, for a fan in constant mode (it gets a slider).
    std::optional<double> constantRPM;
    double minRPM = 0;
    double maxRPM = 0;
    RPMRangeBarModel rangeBar;
    bool operator==(const PopoverFanModel&) const = default;
};

struct PopoverFansModel
{
    QuickModePickerModel picker;
    std::vector<PopoverFanModel> fans;
    bool operator==(const PopoverFansModel&) const = default;
};
PopoverFansModel makePopoverFans(const PopoverFansInput& input);

// ---- Top processes --------------------------------------------------------------------------

struct PopoverProcessesInput
{
    // The first three of the controller's list.
    std::vector<ProcessSample> processes;
    bool operator==(const PopoverProcessesInput&) const = default;
};
PopoverProcessesInput popoverProcessesInput(const FanController& controller);

// ---- Presets --------------------------------------------------------------------------------

struct PopoverPresetState
{
    Preset preset;
    bool active = false;
    bool canApply = false;
    bool operator==(const PopoverPresetState&) const = default;
};

struct PopoverPresetsInput
{
    // The built-ins this Mac offers, then the user's own, in order.
    std::vector<PopoverPresetState> presets;
    std::set<Uuid> hiddenPresetIDs;
    bool canApplyCustomPreset = false;
    bool operator==(const PopoverPresetsInput&) const = default;
};
PopoverPresetsInput popoverPresetsInput(const FanController& controller);
// The built-ins this Mac offers, then the user's own: where a chosen identifier is looked up.
std::vector<Preset> popoverPresetList(const FanController& controller);

// The presets of `list` the popover offers: Automatic, those not hidden, and any active one.
std::vector<Preset> visiblePresets(const std::vector<Preset>& list,
                                   const std::set<Uuid>& hidden,
                                   const std::function<bool(const Preset&)>& isActive);

struct PresetPickerEntry
{
    // None stands for "Custom", no selection.
    std::optional<Uuid> id;
    std::string title;
    bool enabled = true;
    bool operator==(const PresetPickerEntry&) const = default;
};

struct PresetsSectionModel
{
    std::vector<PresetPickerEntry> entries;
    // Index into entries.
    std::size_t selected = 0;
    bool timerEnabled = false;
    // The timer menu's submenus: the visible presets but Automatic.
    std::vector<Preset> timerPresets;
    bool operator==(const PresetsSectionModel&) const = default;
};
PresetsSectionModel makePresetsSection(const PopoverPresetsInput& input);

namespace menuBarText {
inline constexpr const char* controlling = "Tavelin controlling fans";
inline constexpr const char* automatic = "Fans on Automatic";
inline constexpr const char* returnToAutomatic = "Return to Automatic";
inline constexpr const char* openMain = "Open Tavelin";
inline constexpr const char* settings = "Settings…";
inline constexpr const char* quit = "Quit";
inline constexpr const char* quitHelp = "Quit Tavelin and return fans to Automatic";
inline constexpr const char* temperatures = "Temperatures";
inline constexpr const char* summary = "Summary";
inline constexpr const char* gpuIdleHelp = "GPU rail is power-gated at idle";
inline constexpr const char* fans = "Fans";
inline constexpr const char* noFans = "No fans reported by SMC.";
inline constexpr const char* topProcesses = "Top Processes";
inline constexpr const char* measuring = "Measuring process activity…";
inline constexpr const char* preset = "Preset";
inline constexpr const char* custom = "Custom";
inline constexpr const char* timerHelp = "Apply a preset temporarily";
} // namespace menuBarText

} // namespace tavelin
