#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/automation/AlertRule.h"
#include "app/automation/NotificationDelivering.h"
#include "app/model/TemperatureUnit.h"
#include "app/shell/CSVLoggingConfig.h"

namespace tavelin {

class FanController;

// The "Alerts & Logs" pane: the alert rules with their summaries and in-place editors, CSV
// logging, and the 24-hour history. What it reads, what it shows and the edits it makes, as pure
// functions from the stored list to the one value written back. Qt-free.

struct AlertRulesInput
{
    std::vector<AlertRule> rules;
    NotificationPermissionStatus permission = NotificationPermissionStatus::unknown;
    std::optional<std::string> notificationError;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool operator==(const AlertRulesInput&) const = default;
};
AlertRulesInput alertRulesInput(const FanController& controller);

// The parameters the editors change.
enum class AlertParameter
{
    deviation,
    fanFaultHold,
    threshold,
    hold,
    belowPercent,
    minutes,
    batteryPercent,
};

struct AlertStepperModel
{
    AlertParameter parameter = AlertParameter::hold;
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    bool operator==(const AlertStepperModel&) const = default;
};

struct AlertRuleRowModel
{
    Uuid id;
    int index = 0;
    bool enabled = false;
    std::string name;
    std::string summary;
    bool playSound = false;
    bool soundEnabled = false;
    bool deletable = false;
    std::string deleteHelp;
    // The editor line, only while enabled: up to two steppers, and for thermal pressure the level
    // picker first (0 serious, 1 critical).
    std::optional<int> levelIndex;
    std::vector<AlertStepperModel> steppers;
    // What the row read, so an edit writes back the parameters it showed.
    AlertRule::Kind kind;
    bool operator==(const AlertRuleRowModel&) const = default;
};

struct AlertRulesModel
{
    bool showsPermissionDenied = false;
    std::optional<std::string> notificationErrorLine;
    bool showsEmptyText = true;
    std::vector<AlertRuleRowModel> rows;
    // The template names of "Add alert rule…", in order.
    std::vector<std::string> templateNames;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool operator==(const AlertRulesModel&) const = default;
};
AlertRulesModel alertRulesModel(const AlertRulesInput& input);

std::string alertRuleSummary(const AlertRule& rule, TemperatureUnit unit);
// A stepper's text for any value it may step to ("Threshold: 203°F", "For: 2 min").
std::string alertStepperLabel(AlertParameter parameter, int value, TemperatureUnit unit);
// The value a number typed into that stepper stands for: the number read in the unit its label
// shows (a threshold in °F gives °C), not yet rounded nor brought into the range.
double alertStepperValue(AlertParameter parameter, double shown, TemperatureUnit unit);

// The edits; each gives the list to write, or nothing for a stale position.
std::optional<std::vector<AlertRule>> alertParameterEdited(
    std::vector<AlertRule> rules, int index, const AlertRule::Kind& shown, AlertParameter parameter, int value);
std::optional<std::vector<AlertRule>>
alertLevelEdited(std::vector<AlertRule> rules, int index, const AlertRule::Kind& shown, AlertRule::ThermalLevel level);
std::optional<std::vector<AlertRule>> alertEnabledEdited(std::vector<AlertRule> rules, int index, bool enabled);
std::optional<std::vector<AlertRule>> alertSoundEdited(std::vector<AlertRule> rules, int index, bool playSound);
std::optional<std::vector<AlertRule>> alertRuleDeleted(std::vector<AlertRule> rules, int index);
std::vector<AlertRule> alertTemplateAdded(std::vector<AlertRule> rules, std::size_t templateIndex, Uuid id);

// --- CSV logging and history ---

struct LogsInput
{
    CSVLoggingConfig config;
    std::optional<std::string> currentFilePath;
    std::optional<std::string> csvLastError;
    std::optional<std::string> historyLastError;
    bool operator==(const LogsInput&) const = default;
};
LogsInput logsInput(const FanController& controller);

struct LogsModel
{
    bool enabled = false;
    std::string folderText;
    // In the order of CSVLoggingConfig::allRotations.
    int rotationIndex = 2;
    int maxFileSizeMB = 50;
    std::optional<std::string> writingToLine;
    std::optional<std::string> csvError;
    std::optional<std::string> historyError;
    bool operator==(const LogsModel&) const = default;
};
LogsModel logsModel(const LogsInput& input);

inline constexpr int csvSizeMinimum = 5;
inline constexpr int csvSizeMaximum = 500;
inline constexpr int csvSizeStep = 5;
std::string csvSizeLabel(int megabytes);

} // namespace tavelin
