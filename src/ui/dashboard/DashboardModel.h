#pragma once

#include "app/automation/ActivationSource.h"
#include "app/control/QuickMode.h"
#include "app/hardware/FanControlSupport.h"
#include "app/hardware/ProcessSample.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/hardware/ThermalState.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "ui/common/NoticeModels.h"
#include "ui/common/ThermalStateStyle.h"
#include "ui/style/Tint.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelin {

class FanController;

// The dashboard pane's view models, one per section, each with what it reads of the controller
// (an input compared by ==, so a reading that leaves it equal draws nothing) and what it shows (a
// model). Qt-free; DashboardPane draws the models, DashboardBinding observes one section each.

// The fans section: its header (what drives the fans, the quick-mode picker), the notices and
// which fans have cards, in order. The cards draw themselves (FanCardModel).
struct FansSectionInput
{
    bool thermalGuardActive = false;
    bool thermalGuardConfirmed = false;
    ActivationSource activationSource;
    std::optional<ActivationSource> pendingActivationSource;
    bool isHardwareControlReady = false;
    std::string activePresetName;
    bool safeMode = false;
    std::vector<FanId> fanIDs;
    FanControlSupport controlSupport;
    ThermalState thermalState = ThermalState::nominal;
    // Absent when the fans are in different quick modes.
    std::optional<QuickMode> quickMode;
    bool helperConnected = false;
    bool operator==(const FansSectionInput&) const = default;
};

struct QuickModePickerModel
{
    std::optional<QuickMode> selected;
    bool showMixed = false;
    bool enabled = false;
    bool operator==(const QuickModePickerModel&) const = default;
};

struct FansSectionModel
{
    std::string fansSubtitle;
    QuickModePickerModel quickModePicker;
    bool showsSafeModeNotice = false;
    std::optional<ThermalGuardNoticeModel> thermalGuardNotice;
    bool showsNoFansPlaceholder = false;
    std::optional<std::string> unsupportedExplanation;
    std::vector<FanId> fanIDs;
    bool operator==(const FansSectionModel&) const = default;
};

FansSectionModel makeFansSection(const FansSectionInput& input);
// Inside an observation scope this records the section's dependencies: the tracked state it reads
// and, through the live fans and statistics, the display revision.
FansSectionInput fansSectionInput(const FanController& controller);

// The system section's header: the Low Power badge and the thermal pill (and the pill's popover).
struct SystemHeaderInput
{
    ThermalState thermalState = ThermalState::nominal;
    bool isLowPowerMode = false;
    bool operator==(const SystemHeaderInput&) const = default;
};

struct ThermalPillModel
{
    std::string text;
    Tint tint = Tint::green;
    double fillOpacity = 0.10;
    bool operator==(const ThermalPillModel&) const = default;
};

struct SystemHeaderModel
{
    bool showsLowPowerBadge = false;
    ThermalPillModel thermalPill;
    bool operator==(const SystemHeaderModel&) const = default;
};

SystemHeaderModel makeSystemHeader(const SystemHeaderInput& input);
SystemHeaderInput systemHeaderInput(const FanController& controller);

// What the sections whose views come later read; their places draw nothing of it yet, but each is
// observed on its own already, so a reading redraws a section only when its own input changed.

struct TopProcessesInput
{
    std::vector<ProcessSample> processes;
    bool operator==(const TopProcessesInput&) const = default;
};
TopProcessesInput topProcessesInput(const FanController& controller);

// What is driving the fans, for the fans section's header.
std::string fansSubtitle(const FansSectionInput& input);
ThermalPillModel thermalStatusPill(ThermalState state);
QuickModePickerModel quickModePicker(std::optional<QuickMode> quickMode, bool hasLiveFans, bool helperConnected);

// Fixed texts of the pane.
namespace dashboardText {
inline constexpr const char* fansTitle = "Fans";
inline constexpr const char* systemTitle = "System";
inline constexpr const char* noFansTitle = "No Fans Found";
inline constexpr const char* noFansMessage = "This Mac doesn't report any fans to the SMC.";
inline constexpr const char* lowPower = "Low Power";
inline constexpr const char* thermalPillHelp = "View thermal pressure details";
inline constexpr const char* quickModeHelp = "System: macOS Automatic · Manual: fixed RPM · Curve: temperature-driven";
inline constexpr const char* mixed = "Mixed";
} // namespace dashboardText

// A speed as a small label writes it: whole rpm, truncated, no grouping; "—" when unreadable.
std::string wholeRpmText(double rpm);

} // namespace tavelin
