#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/Fan.h"
#include "app/model/ProfileEvaluation.h"
#include "app/model/SensorCurve.h"
#include "app/model/TargetTempConfig.h"
#include "app/model/TemperatureUnit.h"
#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// The current reading of a sensor identifier in °C, or none. Called synchronously during
// evaluation only.
using SensorValueLookup = std::function<std::optional<double>(const std::string& sensorID)>;

// A cooling profile: sensor curves and an optional target temperature, raised to a minimum floor,
// evaluated to a fan demand in percent (0 = the fan's minimum speed, 100 = its maximum);
// `response` (0 slowest ... 1 instant) and `autoAtIdle` steer the fan's DemandGovernor. Identity
// is `id`; equality takes every field. Pure value, any thread; the built-ins are shared constants.
// JSON: "id", "name", "curves", "floorPercent", "response", "autoAtIdle", "isBuiltIn" required;
// "targetTemp" written only when present, read as absent when missing or null.
struct CoolingProfile
{
    Uuid id = Uuid::random();
    std::string name;
    std::vector<SensorCurve> curves;
    std::optional<TargetTempConfig> targetTemp;
    double floorPercent = 0;
    double response = 0;
    bool autoAtIdle = false;
    bool isBuiltIn = false;

    bool operator==(const CoolingProfile&) const = default;

    // Turns one hardware reading into a demand. Never fails: an input that cannot be used ends the
    // evaluation at 100 % with `sensorMissing` and a label ending " — max speed".
    // `aggregateInputs` maps an aggregate ("chip.max", "cpu.max", …) to the identifiers it is
    // computed from; `degradedAggregates` holds those with a failed input in this reading.
    // Each call prepares the profile afresh (a few microseconds); the control tick keeps a
    // ProfileEvaluator per profile and discovery instead.
    ProfileEvaluation evaluate(const SensorValueLookup& sensorValue,
                               const std::set<std::string>& discoveredSensorIDs,
                               const std::map<std::string, std::vector<std::string>>& aggregateInputs,
                               const std::set<std::string>& degradedAggregates,
                               bool gpuPowerGated,
                               TemperatureUnit unit) const;

    // The user-facing reason the profile cannot be applied, or none when it is acceptable.
    // Enabled curves are judged after sanitising, so editors and imports store sanitised points.
    std::optional<std::string> validationError() const;

    // The profile can never ask for 95 % or more (no floor that high, no enabled target, no
    // enabled curve reaching 95).
    bool isThermalCapped() const;

    // A copy under fresh identities at every level (profile, curves, points), never built in,
    // named `name` or, without one, this profile's name + " Copy".
    CoolingProfile duplicated(const std::optional<std::string>& name = std::nullopt) const;

    // The speed for a demand on a fan: linear over the fan's range, kept within minRPM...maxRPM;
    // a non-finite demand or result gives maxRPM.
    static double rpm(double forDemand, const Fan& fan);

    // "smc:Ts0P", "smc:Ts1P", "chassis.airflow": a Mac reporting any of them has chassis sensors.
    static const std::set<std::string>& chassisSensorIDs();

    // The built-in profiles, created once on first use (point identities differ between runs).
    static const CoolingProfile& quiet();
    static const CoolingProfile& balanced();
    static const CoolingProfile& coolChassis();
    static const CoolingProfile& performance();
};

void to_json(json::Json& out, const CoolingProfile& profile);
void from_json(const json::Json& in, CoolingProfile& profile);

} // namespace tavelin
