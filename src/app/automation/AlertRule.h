#pragma once

#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavelin {

// The parameters of alert kinds live outside AlertRule so that its Kind variant is complete (and
// default-constructible) where AlertRule's own fields are declared; AlertRule names them below.
enum class AlertTempScope
{
    anySensor,
    hottestCPU,
    specific,
};
enum class AlertJobMetric
{
    cpu,
    gpu,
};
// Numbered as the platform's thermal-state scale, so a level compares with a snapshot's state.
enum class AlertThermalLevel
{
    serious = 2,
    critical = 3,
};

struct AlertFanFault // a driven fan misses its acknowledged speed
{
    double deviationRPM = 0;
    double durationSeconds = 0;
    bool operator==(const AlertFanFault&) const = default;
};
struct AlertTemperatureAbove // the hottest sensor of the scope reaches the threshold
{
    AlertTempScope scope = AlertTempScope::anySensor;
    std::optional<std::string> sensorID; // used by `specific`
    double thresholdCelsius = 0;
    double durationSeconds = 0;
    bool operator==(const AlertTemperatureAbove&) const = default;
};
struct AlertJobFinished // a load that was high falls to belowPercent or less
{
    AlertJobMetric metric = AlertJobMetric::cpu;
    double belowPercent = 0;
    double durationSeconds = 0;
    bool operator==(const AlertJobFinished&) const = default;
};
struct AlertThermalPressure
{
    AlertThermalLevel minimum = AlertThermalLevel::serious;
    double durationSeconds = 0;
    bool operator==(const AlertThermalPressure&) const = default;
};
struct AlertBatteryBelow // on battery at or below percent
{
    int percent = 0;
    bool operator==(const AlertBatteryBelow&) const = default;
};
struct AlertBatteryService
{
    bool operator==(const AlertBatteryService&) const = default;
};

// One condition the user asked to be told about, with how long it must hold (durationSeconds),
// how long the rule stays quiet after notifying (cooldownSeconds) and whether it plays a sound.
// Temperatures are degrees Celsius, loads percent 0 ... 100, speeds RPM. isValid() bounds what an
// imported or hand-edited list may hold; the alert engine only evaluates enabled, valid rules.
struct AlertRule
{
    using TempScope = AlertTempScope;
    using JobMetric = AlertJobMetric;
    using ThermalLevel = AlertThermalLevel;
    using FanFault = AlertFanFault;
    using TemperatureAbove = AlertTemperatureAbove;
    using JobFinished = AlertJobFinished;
    using ThermalPressure = AlertThermalPressure;
    using BatteryBelow = AlertBatteryBelow;
    using BatteryService = AlertBatteryService;
    using Kind = std::variant<FanFault, TemperatureAbove, JobFinished, ThermalPressure, BatteryBelow, BatteryService>;

    Uuid id;
    std::string name;
    bool enabled = true;
    Kind kind;
    bool playSound = true;
    double cooldownSeconds = 0;
    bool isBuiltIn = false; // only the shipped fan-fault rule; it can be switched off, not deleted

    static const Uuid& defaultFanFaultID();
    static AlertRule defaultFanFault();
    // Starting points for new rules, each with its own identifier drawn once per run.
    static const std::vector<AlertRule>& templates();

    bool isValid() const;

    bool operator==(const AlertRule&) const = default;
};

TAVELIN_JSON_RAW_ENUM_AS(AlertTempScope, AlertRule::TempScope, {AlertRule::TempScope::anySensor, "Any sensor"},
                         {AlertRule::TempScope::hottestCPU, "Hottest CPU"},
                         {AlertRule::TempScope::specific, "Specific sensor"})
TAVELIN_JSON_RAW_ENUM_AS(AlertJobMetric, AlertRule::JobMetric, {AlertRule::JobMetric::cpu, "CPU load"},
                         {AlertRule::JobMetric::gpu, "GPU load"})

int rawValue(AlertRule::ThermalLevel level);
void to_json(nlohmann::json& out, AlertRule::ThermalLevel level);
void from_json(const nlohmann::json& in, AlertRule::ThermalLevel& level);
void to_json(nlohmann::json& out, const AlertRule::Kind& kind);
void from_json(const nlohmann::json& in, AlertRule::Kind& kind);
void to_json(nlohmann::json& out, const AlertRule& rule);
void from_json(const nlohmann::json& in, AlertRule& rule);

} // namespace tavelin
