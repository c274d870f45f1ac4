#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/hardware/ThermalState.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "app/model/ProfileEvaluation.h"
#include "app/model/Sensor.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// The decisions of one mode pass that need no controller state: which speed a fan's mode asks
// for, when its control input counts as lost (then it runs at its maximum), the curve hand-off
// below a curve, and the thermal guard. Pure functions, main queue.

// What the decisions read of the latest reading. Profile evaluation is the caller's (it caches
// one evaluation per distinct profile and reading).
struct ControlInputs
{
    const std::vector<Sensor>& sensors;
    const std::set<std::string>& degradedAggregates;
    bool gpuPowerGated = false;
    std::function<ProfileEvaluation(const CoolingProfile&)> evaluateProfile;
};

// Where a fan stands with the hand-offs of earlier passes.
struct FanHandOff
{
    bool thermalGuarded = false;
    bool curveHandedOff = false;
    bool profileHandedOff = false;
    std::optional<double> profileDemand; // the governed demand of this pass, when there is one
};

namespace DesiredSpeed {

inline constexpr double guardFraction = 0.85;
inline constexpr double guardDemand = 85;

// The value of the first sensor with this id, when finite and strictly between 1 and 130 °C.
std::optional<double> usableValue(const std::vector<Sensor>& sensors, const std::string& sensorID);
// An aggregate with a failed input, counting "cpu.avg"/"gpu.avg" as degraded with their maximum.
bool isAggregateDegraded(const std::set<std::string>& degraded, const std::string& sensorID);
// "gpu.max" and "gpu.avg" follow the power gate.
bool followsGPUPowerGate(const std::string& sensorID);
// Into the fan's range; a range upside down gives maxRPM, a non-finite target maxRPM.
double clampToRange(double target, const Fan& fan);
// The sensor ramp's speed for a usable value (unclamped).
double rampRPM(const FanMode::Sensor& mode, double value, const Fan& fan);
// minRPM + 85 % of the span (a negative span counts as 0).
double guardLevel(const Fan& fan);

bool isSensorFaulted(const Fan& fan, const FanMode& mode, const ControlInputs& inputs);
// The speed to run at, inside the fan's range, or none when the fan belongs to the system now.
std::optional<double> desiredRPM(const Fan& fan,
                                 const FanMode& mode,
                                 const ControlInputs& inputs,
                                 const FanHandOff& handOff);
// Whether a curve fan is handed to the system after this reading.
bool curveHandsOff(const Fan& fan, const FanMode& mode, const ControlInputs& inputs, bool wasHandedOff);

} // namespace DesiredSpeed

// Hands constrained fans to the system while thermal pressure is serious or critical, and gives
// them back once it has stayed below serious for 10 s (monotonic).
struct ThermalGuard
{
    std::set<FanId> guardedFans;
    std::optional<MonoTime> recoveredSince;

    struct Pass
    {
        const std::vector<Fan>& fans;
        const std::map<FanId, FanMode>& modes;
        ThermalState thermalState = ThermalState::nominal;
        MonoTime at;
        const std::map<FanId, double>& lastSent;
        const std::map<FanId, double>& profileDemand;
        const std::map<FanId, ProfileEvaluation>& evaluations;
        std::function<bool(const Fan&)> isFaulted;
        const std::vector<Sensor>& sensors;
    };

    static constexpr double releaseSeconds = 10;

    // One pass; returns whether the guarded set changed (the caller logs the new set).
    bool update(const Pass& pass);
    bool active() const { return !guardedFans.empty(); }
};

} // namespace tavelin
