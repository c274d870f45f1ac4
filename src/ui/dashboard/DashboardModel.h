#pragma once

#include "app/automation/ActivationSource.h"
#include "app/control/QuickMode.h"
#include "app/hardware/FanControlSupport.h"
#include "app/hardware/ThermalState.h"
#include "app/model/Fan.h"
#include "ui/common/NoticeModels.h"
#include "ui/common/ThermalStateStyle.h"
#include "ui/style/Tint.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelin {

class FanController;

// The dashboard pane's view model: what the pane reads of the controller in (DashboardInput), what
// it shows out (DashboardModel). Qt-free; DashboardPane draws it and compares models so an
// unchanged reading redraws nothing.

struct DashboardInput
{
    bool thermalGuardActive = false;
    bool thermalGuardConfirmed = false;
    ActivationSource activationSource;
    std::optional<ActivationSource> pendingActivationSource;
    bool isHardwareControlReady = false;
    std::string activePresetName;
    bool safeMode = false;
    std::vector<Fan> liveFans;
    FanControlSupport controlSupport;
    ThermalState thermalState = ThermalState::nominal;
    bool isLowPowerMode = false;
    // Absent when the fans are in different quick modes.
    std::optional<QuickMode> quickMode;
    bool helperConnected = false;
};

struct QuickModePickerModel
{
    std::optional<QuickMode> selected;
    bool showMixed = false;
    bool enabled = false;
    bool operator==(const QuickModePickerModel&) const = default;
};

struct ThermalPillModel
{
    std::string text;
    Tint tint = Tint::green;
    double fillOpacity = 0.10;
    bool operator==(const ThermalPillModel&) const = default;
};

// Until the fan card exists, each live fan gets a row keyed by its id.
struct FanRowModel
{
    FanId fanID = 0;
    std::string name;
    std::string detail;
    bool operator==(const FanRowModel&) const = default;
};

struct DashboardModel
{
    std::string fansSubtitle;
    QuickModePickerModel quickModePicker;
    bool showsSafeModeNotice = false;
    std::optional<ThermalGuardNoticeModel> thermalGuardNotice;
    bool showsNoFansPlaceholder = false;
    std::optional<std::string> unsupportedExplanation;
    std::vector<FanRowModel> fans;
    bool showsLowPowerBadge = false;
    ThermalPillModel thermalPill;
    bool operator==(const DashboardModel&) const = default;
};

DashboardModel makeDashboardModel(const DashboardInput& input);
// What the pane reads of the controller; inside an observation scope this records the pane's
// dependencies (the tracked state below and, through the live readings, the display revision).
DashboardInput dashboardInput(const FanController& controller);

// What is driving the fans, for the fans section's header.
std::string fansSubtitle(const DashboardInput& input);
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
