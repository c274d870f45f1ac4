/*
 * Turns the controller's stored alert rules and logging state into plain values for drawing, and
 * turns a single user edit into a complete rule list to store. alertRulesInput() and logsInput()
 * gather what the controller reports, and alertRulesModel() and logsModel() derive texts, flags
 * and ranges from it. The edit functions take the stored list by value, change one entry and
 * return the result, so the caller's list stays as it was until the caller writes the new one.
 * Rules are addressed by their position in the list. boundsOf() holds the parameter ranges both
 * for the steppers and for checking an edit.
 */
#include "ui/settings/AlertsAndLogsSettingsModel.h"

#include <algorithm>
#include <cmath>

#include "app/control/FanController.h"

namespace tavelin {

namespace {

// Inherits the call operator of each lambda so that std::visit can choose one by the type held. No
// handler here is generic, so a new alternative in AlertRule::Kind stops each visit from compiling
// until it gets a handler of its own.
template <class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
// Lets Overloaded{...} deduce its parameters from the lambdas, whose types cannot be written out.
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// A stored number as the whole number labels show: fraction dropped, never undefined.
long long whole(double value)
{
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined.
    // Infinities also become 0 here instead of ending up at a limit.
    if (!std::isfinite(value))
        return 0;
    // The clamp has to come before the cast, because a double beyond the range of long long has no
    // defined conversion. Truncation goes towards zero, so 89.9 gives 89 and -0.5 gives 0.
    return static_cast<long long>(std::trunc(std::clamp(value, -1e15, 1e15)));
}

int wholeInt(double value)
{
    // Narrows in a second step: whole() may return up to 1e15, which a 32-bit int cannot hold.
    return static_cast<int>(std::clamp<long long>(whole(value), -1000000000, 1000000000));
}

// Summaries use whole() just as the steppers do through wholeInt(), so a stored 89.9 reads 89 in
// both places.
std::string number(double value)
{
    return std::to_string(whole(value));
}

// An inclusive range and step, in the unit the stepper counts in.
struct Bounds
{
    int minimum;
    int maximum;
    int step;
};

// Ranges are in the stepper's own unit, whatever the pane displays: threshold is in Celsius even
// when labels show Fahrenheit, and minutes is in minutes although the rule stores seconds.
// fanFaultHold is separate from hold because its minimum is 5 seconds, while hold may go down to
// 0.
Bounds boundsOf(AlertParameter parameter)
{
    switch (parameter) {
    case AlertParameter::deviation:
        return {100, 2000, 100};
    case AlertParameter::fanFaultHold:
        return {5, 300, 5};
    case AlertParameter::threshold:
        return {40, 115, 1};
    case AlertParameter::hold:
        return {0, 300, 5};
    case AlertParameter::belowPercent:
        return {5, 60, 5};
    case AlertParameter::minutes:
        return {1, 30, 1};
    case AlertParameter::batteryPercent:
        return {5, 50, 5};
    }
    // Reached only by a value that no case names. There is no default label, so a compiler can
    // warn when a new enumerator lacks a range.
    return {0, 0, 1};
}

// The value is passed on as given, without being clamped. The range takes effect when an edit goes
// through alertParameterEdited().
AlertStepperModel stepper(AlertParameter parameter, int value)
{
    const Bounds bounds = boundsOf(parameter);
    return {parameter, value, bounds.minimum, bounds.maximum, bounds.step};
}

// Drops the fraction but gives at least 1, the minimum that boundsOf() sets for minutes: 150 s
// gives 2, and 30 s gives 1.
int jobMinutes(double durationSeconds)
{
    return std::max(1, wholeInt(durationSeconds / 60));
}

// The parameters listed for a kind are the same ones alertParameterEdited() accepts for it. Change
// both together, since an edit with a parameter the kind does not handle leaves its values as they
// were.
std::vector<AlertStepperModel> steppersOf(const AlertRule::Kind& kind)
{
    return std::visit(Overloaded{
                          [](const AlertRule::FanFault& k) {
                              return std::vector{stepper(AlertParameter::deviation, wholeInt(k.deviationRPM)),
                                                 stepper(AlertParameter::fanFaultHold, wholeInt(k.durationSeconds))};
                          },
                          [](const AlertRule::TemperatureAbove& k) {
                              return std::vector{stepper(AlertParameter::threshold, wholeInt(k.thresholdCelsius)),
                                                 stepper(AlertParameter::hold, wholeInt(k.durationSeconds))};
                          },
                          [](const AlertRule::JobFinished& k) {
                              return std::vector{stepper(AlertParameter::belowPercent, wholeInt(k.belowPercent)),
                                                 stepper(AlertParameter::minutes, jobMinutes(k.durationSeconds))};
                          },
                          [](const AlertRule::ThermalPressure& k) {
                              return std::vector{stepper(AlertParameter::hold, wholeInt(k.durationSeconds))};
                          },
                          [](const AlertRule::BatteryBelow& k) {
                              return std::vector{stepper(AlertParameter::batteryPercent, k.percent)};
                          },
                          [](const AlertRule::BatteryService&) { return std::vector<AlertStepperModel>{}; },
                      },
                      kind);
}

// Checks only that the position exists; with an empty list no index passes. The size is cast to
// int so that both sides of the comparison are signed.
bool validIndex(const std::vector<AlertRule>& rules, int index)
{
    return index >= 0 && index < static_cast<int>(rules.size());
}

} // namespace

AlertRulesInput alertRulesInput(const FanController& controller)
{
    // Filled by position, so the order must follow the members of AlertRulesInput.
    return {controller.alertRules(), controller.notificationPermissionStatus(), controller.notificationLastError(),
            controller.unit()};
}

std::string alertRuleSummary(const AlertRule& rule, TemperatureUnit unit)
{
    return std::visit(
        Overloaded{
            [](const AlertRule::FanFault& k) {
                return "0 RPM while driven or off target by > " + number(k.deviationRPM) + " rpm for " +
                       number(k.durationSeconds) + " s";
            },
            [unit](const AlertRule::TemperatureAbove& k) {
                // A scope other than the two tested reads "Specific sensor", without naming the
                // sensor.
                const char* scope = k.scope == AlertRule::TempScope::anySensor    ? "Any sensor"
                                    : k.scope == AlertRule::TempScope::hottestCPU ? "Hottest CPU"
                                                                                  : "Specific sensor";
                // Thresholds are stored in Celsius; format() gets the chosen unit along with the
                // value.
                return std::string(scope) + " ≥ " + format(unit, k.thresholdCelsius) + " for " +
                       number(k.durationSeconds) + " s";
            },
            [](const AlertRule::JobFinished& k) {
                // The duration is stored in seconds and shown in whole minutes, so 150 s reads "2
                // min".
                return std::string(k.metric == AlertRule::JobMetric::cpu ? "CPU load" : "GPU load") + " ≤ " +
                       number(k.belowPercent) + "% for " + number(k.durationSeconds / 60) + " min after load";
            },
            [](const AlertRule::ThermalPressure& k) {
                return std::string(k.minimum == AlertRule::ThermalLevel::critical ? "Critical" : "Serious") +
                       " or higher for " + number(k.durationSeconds) + " s";
            },
            [](const AlertRule::BatteryBelow& k) {
                return "Discharging at or below " + std::to_string(k.percent) + "%";
            },
            [](const AlertRule::BatteryService&) {
                // The explicit std::string is needed because std::visit requires one return type
                // from all handlers, and a bare literal would make this one return a pointer.
                return std::string("Once per session if macOS reports battery service");
            },
        },
        rule.kind);
}

// Takes the value in the stepper's own unit, so a threshold arrives in Celsius. Only that case
// looks at the unit.
std::string alertStepperLabel(AlertParameter parameter, int value, TemperatureUnit unit)
{
    const std::string text = std::to_string(value);
    switch (parameter) {
    case AlertParameter::deviation:
        return "Deviation: " + text + " rpm";
    case AlertParameter::fanFaultHold:
    case AlertParameter::hold:
        return "Hold: " + text + " s";
    case AlertParameter::threshold:
        return "Threshold: " + format(unit, value);
    case AlertParameter::belowPercent:
        return "Below: " + text + "%";
    case AlertParameter::minutes:
        return "For: " + text + " min";
    case AlertParameter::batteryPercent:
        return "Threshold: " + text + "%";
    }
    return text;
}

double alertStepperValue(AlertParameter parameter, double shown, TemperatureUnit unit)
{
    // Undoes the Fahrenheit conversion of the label: 203 gives (203 - 32) * 5 / 9 = 95. As shown
    // is a double, the division keeps its fraction, and 200 gives about 93.33.
    if (parameter == AlertParameter::threshold && unit == TemperatureUnit::fahrenheit)
        return (shown - 32) * 5 / 9;
    return shown;
}

// Builds one row per rule in stored order and reads nothing but its input, so equal inputs give
// equal models.
AlertRulesModel alertRulesModel(const AlertRulesInput& input)
{
    AlertRulesModel model;
    model.unit = input.unit;
    model.showsPermissionDenied = input.permission == NotificationPermissionStatus::denied;
    if (input.notificationError)
        model.notificationErrorLine = "Notification error: " + *input.notificationError;
    model.showsEmptyText = input.rules.empty();
    // A name's position here is the templateIndex that alertTemplateAdded() expects, so the list
    // must keep the order of AlertRule::templates().
    for (const AlertRule& rule : AlertRule::templates())
        model.templateNames.push_back(rule.name);
    for (std::size_t index = 0; index < input.rules.size(); ++index) {
        const AlertRule& rule = input.rules[index];
        AlertRuleRowModel row;
        row.id = rule.id;
        // The rule's position in this input, which the edit functions take to find it again. It
        // goes stale once rules before it are removed.
        row.index = static_cast<int>(index);
        row.enabled = rule.enabled;
        row.name = rule.name;
        row.summary = alertRuleSummary(rule, input.unit);
        row.playSound = rule.playSound;
        // Only the availability of the sound control follows the rule's switch; playSound above
        // keeps its stored value while the rule is off.
        row.soundEnabled = rule.enabled;
        // Built-in rules are kept from deletion by this flag; alertRuleDeleted() looks only at the
        // index.
        row.deletable = !rule.isBuiltIn;
        row.deleteHelp = "Delete " + rule.name;
        row.kind = rule.kind;
        // For a disabled rule levelIndex stays empty and there are no steppers, which leaves the
        // row without an editor line.
        if (rule.enabled) {
            if (const auto* pressure = std::get_if<AlertRule::ThermalPressure>(&rule.kind))
                row.levelIndex = pressure->minimum == AlertRule::ThermalLevel::critical ? 1 : 0;
            row.steppers = steppersOf(rule.kind);
        }
        model.rows.push_back(std::move(row));
    }
    return model;
}

// Starts from the kind the row showed and replaces the stored kind as a whole, so the rule's other
// parameters are also written back as displayed. A parameter that does not belong to the kind
// changes nothing in it, and the list is still returned.
std::optional<std::vector<AlertRule>> alertParameterEdited(
    std::vector<AlertRule> rules, int index, const AlertRule::Kind& shown, AlertParameter parameter, int value)
{
    if (!validIndex(rules, index))
        return std::nullopt;
    const Bounds bounds = boundsOf(parameter);
    // Clamped as integers, then widened to double: a threshold of 120 becomes 115.
    const double clamped = std::clamp(value, bounds.minimum, bounds.maximum);
    AlertRule::Kind kind = shown;
    std::visit(Overloaded{
                   [&](AlertRule::FanFault& k) {
                       if (parameter == AlertParameter::deviation)
                           k.deviationRPM = clamped;
                       else if (parameter == AlertParameter::fanFaultHold)
                           k.durationSeconds = clamped;
                   },
                   [&](AlertRule::TemperatureAbove& k) {
                       if (parameter == AlertParameter::threshold)
                           k.thresholdCelsius = clamped;
                       else if (parameter == AlertParameter::hold)
                           k.durationSeconds = clamped;
                   },
                   [&](AlertRule::JobFinished& k) {
                       // Minutes go back to seconds after clamping: 45 is limited to 30 and stored
                       // as 1800.
                       if (parameter == AlertParameter::belowPercent)
                           k.belowPercent = clamped;
                       else if (parameter == AlertParameter::minutes)
                           k.durationSeconds = clamped * 60;
                   },
                   [&](AlertRule::ThermalPressure& k) {
                       if (parameter == AlertParameter::hold)
                           k.durationSeconds = clamped;
                   },
                   [&](AlertRule::BatteryBelow& k) {
                       if (parameter == AlertParameter::batteryPercent)
                           k.percent = static_cast<int>(clamped);
                   },
                   [](AlertRule::BatteryService&) {},
               },
               kind);
    // Only the kind is replaced; id, name, switch and sound keep what the passed list holds.
    rules[static_cast<std::size_t>(index)].kind = kind;
    return rules;
}

std::optional<std::vector<AlertRule>>
alertLevelEdited(std::vector<AlertRule> rules, int index, const AlertRule::Kind& shown, AlertRule::ThermalLevel level)
{
    // Gives null when the row showed another kind, and the edit is then refused like one with a
    // bad index.
    const auto* pressure = std::get_if<AlertRule::ThermalPressure>(&shown);
    if (!validIndex(rules, index) || !pressure)
        return std::nullopt;
    // Copies what was shown, so the hold time goes back together with the new level.
    AlertRule::ThermalPressure edited = *pressure;
    edited.minimum = level;
    rules[static_cast<std::size_t>(index)].kind = edited;
    return rules;
}

std::optional<std::vector<AlertRule>> alertEnabledEdited(std::vector<AlertRule> rules, int index, bool enabled)
{
    if (!validIndex(rules, index))
        return std::nullopt;
    // The parameters stay untouched, so switching a rule off and on again brings back the same
    // editor values.
    rules[static_cast<std::size_t>(index)].enabled = enabled;
    return rules;
}

std::optional<std::vector<AlertRule>> alertSoundEdited(std::vector<AlertRule> rules, int index, bool playSound)
{
    if (!validIndex(rules, index))
        return std::nullopt;
    rules[static_cast<std::size_t>(index)].playSound = playSound;
    return rules;
}

std::optional<std::vector<AlertRule>> alertRuleDeleted(std::vector<AlertRule> rules, int index)
{
    if (!validIndex(rules, index))
        return std::nullopt;
    // Later rules move up by one: removing index 1 of four turns 2 and 3 into 1 and 2, so row
    // models made earlier no longer match.
    rules.erase(rules.begin() + index);
    return rules;
}

// An unknown template index returns the list unchanged, where the other edits return nothing.
std::vector<AlertRule> alertTemplateAdded(std::vector<AlertRule> rules, std::size_t templateIndex, Uuid id)
{
    const auto& templates = AlertRule::templates();
    if (templateIndex >= templates.size())
        return rules;
    AlertRule rule = templates[templateIndex];
    // The copy needs an id of its own, because adding the same template twice would otherwise give
    // two rules with one id.
    rule.id = id;
    rules.push_back(std::move(rule));
    return rules;
}

LogsInput logsInput(const FanController& controller)
{
    return {controller.csvLogging(), controller.csvCurrentFilePath(), controller.csvLastError(),
            controller.historyLastError()};
}

std::string csvSizeLabel(int megabytes)
{
    return "Max file size: " + std::to_string(megabytes) + " MB";
}

LogsModel logsModel(const LogsInput& input)
{
    LogsModel model;
    model.enabled = input.config.enabled;
    model.folderText = input.config.directoryPath.empty() ? "Not selected" : input.config.directoryPath;
    const auto& rotations = CSVLoggingConfig::allRotations;
    // The index is the position within allRotations. A rotation missing from that array gives the
    // array's size, one past the last entry.
    model.rotationIndex =
        static_cast<int>(std::find(rotations.begin(), rotations.end(), input.config.rotation) - rotations.begin());
    // This clamp only makes the narrowing from 64 bits well defined. It is not the range of
    // csvSizeMinimum to csvSizeMaximum, so a stored 2000 stays 2000.
    model.maxFileSizeMB = static_cast<int>(std::clamp<std::int64_t>(input.config.maxFileSizeMB, -1000000, 1000000));
    // Both conditions count: a path still reported while logging is switched off is not shown.
    if (input.currentFilePath && input.config.enabled)
        model.writingToLine = "Writing to " + *input.currentFilePath;
    // Errors are passed on whether or not logging is enabled.
    model.csvError = input.csvLastError;
    model.historyError = input.historyLastError;
    return model;
}

} // namespace tavelin
