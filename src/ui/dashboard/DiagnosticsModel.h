#pragma once

#include "app/hardware/HardwareHealthReport.h"
#include "app/hardware/ShutdownCauseLoader.h"
#include "platform/runtime/Clock.h"
#include "ui/style/Tint.h"

#include <string>
#include <vector>

namespace tavelin {

class FanController;

// The diagnostics card: the health report's items with their severities, and the recent shutdown
// causes as far as they were loaded. Qt-free; DiagnosticsCard draws it.
struct DiagnosticsInput
{
    HardwareHealthReport report;
    ShutdownCauseLoader::LoadState shutdownCauses;
    bool operator==(const DiagnosticsInput&) const = default;
};
// Inside an observation scope this records the live state the report reads (the display
// revision) and the shutdown-cause state.
DiagnosticsInput diagnosticsInput(const FanController& controller);

struct DiagnosticsItemRow
{
    std::string id;
    std::string symbol;
    Tint tint = Tint::green;
    std::string title;
    std::string detail;
    bool operator==(const DiagnosticsItemRow&) const = default;
};

struct ShutdownEventRow
{
    std::string id;
    std::string badge;
    Tint badgeTint = Tint::secondary;
    std::string summary;
    WallTime date; // the view writes it in the locale's abbreviated date and short time
    bool operator==(const ShutdownEventRow&) const = default;
};

struct DiagnosticsModel
{
    std::string warningBadge; // "No warnings", "1 warning", "2 warnings"
    Tint warningTint = Tint::green;
    std::vector<DiagnosticsItemRow> items; // every item, in report order

    std::string shutdownButton; // "Check Logs" while idle, "Refresh" after
    bool shutdownButtonEnabled = true;
    bool loading = false; // a spinner beside `shutdownMessage`
    // Shown when there are no event rows: the idle hint, the loading text, the empty result or the
    // unavailable message as the controller gave it.
    std::string shutdownMessage;
    std::vector<ShutdownEventRow> events;
    bool operator==(const DiagnosticsModel&) const = default;
};

DiagnosticsModel diagnosticsModel(const HardwareHealthReport& report, const ShutdownCauseLoader::LoadState& state);

// The badge of a shutdown's category: "Normal" green, "Forced / Hard" orange, "Thermal" red,
// "Power / Battery" orange, "Other" secondary.
Tint shutdownCategoryTint(ShutdownCauseCategory category);

namespace diagnosticsText {
inline constexpr const char* title = "Hardware Health";
inline constexpr const char* shutdownTitle = "Last Shutdown Causes";
inline constexpr const char* checkLogs = "Check Logs";
inline constexpr const char* refresh = "Refresh";
inline constexpr const char* idle = "Inspect the system journal for recent shutdown and restart causes.";
inline constexpr const char* loading = "Inspecting the local system journal…";
inline constexpr const char* empty = "No shutdown cause entries recorded in the last 7 days.";
} // namespace diagnosticsText

} // namespace tavelin
