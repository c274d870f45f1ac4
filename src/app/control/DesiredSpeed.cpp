/*
 * Works out the speed to ask of a fan from its mode, the sensor readings and the hand-off flags;
 * an empty result means there is no speed to ask for. desiredRPM looks at faults first, then at
 * the hand-offs, then at the mode, and its results are kept within the fan's range. curveHandsOff
 * gives the hand-off decision for curves and needs the previous answer. ThermalGuard::update picks
 * the fans to guard, judging their targets with the same helpers, and keeps its set and recovery
 * time from one pass to the next.
 */
#include "app/control/DesiredSpeed.h"

#include <algorithm>
#include <cmath>

#include "app/model/CoolingProfile.h"
#include "app/model/FanCurve.h"

namespace tavelin {

namespace DesiredSpeed {

namespace {

// Both bounds are exclusive, so readings of exactly 1 or 130 are rejected, as are NaN and
// infinity.
bool isPlausible(double celsius)
{
    return std::isfinite(celsius) && celsius > 1 && celsius < 130;
}

// The speed of the coolest point (the first among equals), or none without points.
std::optional<double> coolestPointRPM(const std::vector<CurvePoint>& points)
{
    // Scans all points, so they need not be sorted; the strict comparison keeps the first of equal
    // temperatures.
    const CurvePoint* coolest = nullptr;
    for (const auto& point : points)
        if (!coolest || point.temp < coolest->temp)
            coolest = &point;
    if (!coolest)
        return std::nullopt;
    return coolest->rpm;
}

bool sensorFaulted(const std::string& sensorID, const ControlInputs& inputs)
{
    return isAggregateDegraded(inputs.degradedAggregates, sensorID) || !usableValue(inputs.sensors, sensorID);
}

} // namespace

// An unknown sensor and an implausible reading give the same empty result, so callers treat them
// alike.
std::optional<double> usableValue(const std::vector<Sensor>& sensors, const std::string& sensorID)
{
    const Sensor* sensor = findSensor(sensors, sensorID);
    if (!sensor || !isPlausible(sensor->value))
        return std::nullopt;
    return sensor->value;
}

bool isAggregateDegraded(const std::set<std::string>& degraded, const std::string& sensorID)
{
    if (degraded.count(sensorID))
        return true;
    // A degraded maximum also degrades the average of the same group, but not the other way round:
    // with only "gpu.avg" listed, "gpu.max" still counts as good.
    if (sensorID == "gpu.avg")
        return degraded.count("gpu.max") > 0;
    if (sensorID == "cpu.avg")
        return degraded.count("cpu.max") > 0;
    return false;
}

bool followsGPUPowerGate(const std::string& sensorID)
{
    return sensorID == "gpu.max" || sensorID == "gpu.avg";
}

double clampToRange(double target, const Fan& fan)
{
    // Without a usable number the fan goes to full speed, erring towards cooling.
    if (!std::isfinite(target))
        return fan.maxRPM;
    // With an inverted range the maximum wins, so the result never exceeds maxRPM.
    if (fan.maxRPM < fan.minRPM)
        return fan.maxRPM;
    return std::min(fan.maxRPM, std::max(target, fan.minRPM));
}

double rampRPM(const FanMode::Sensor& mode, double value, const Fan& fan)
{
    if (mode.startTemp < mode.maxTemp) {
        // With a ramp from 40 to 80 and a fan from 1000 to 5000, a value of 50 gives the fraction
        // 0.25 and so 2000. The clamp holds values outside the ramp at its ends.
        const double fraction = std::clamp((value - mode.startTemp) / (mode.maxTemp - mode.startTemp), 0.0, 1.0);
        return fan.minRPM + fraction * (fan.maxRPM - fan.minRPM);
    }
    // With start at or above maximum there is no slope, and equal temperatures would divide by
    // zero, so the ramp becomes a step at startTemp.
    return value >= mode.startTemp ? fan.maxRPM : fan.minRPM;
}

double guardLevel(const Fan& fan)
{
    // An inverted range counts as zero width, which puts the level at minRPM.
    return fan.minRPM + std::max(fan.maxRPM - fan.minRPM, 0.0) * guardFraction;
}

bool isSensorFaulted(const Fan& fan, const FanMode& mode, const ControlInputs& inputs)
{
    (void)fan;
    if (const auto* ramp = mode.as<FanMode::Sensor>()) {
        if (inputs.gpuPowerGated && followsGPUPowerGate(ramp->sensorID))
            return false;
        return sensorFaulted(ramp->sensorID, inputs);
    }
    if (const auto* curve = mode.as<FanMode::Curve>()) {
        // While the GPU is power gated its reading is not consulted, but a curve with fewer than
        // two points remains a fault.
        if (inputs.gpuPowerGated && followsGPUPowerGate(curve->sensorID))
            return curve->points.size() < 2;
        if (isAggregateDegraded(inputs.degradedAggregates, curve->sensorID))
            return true;
        const auto value = usableValue(inputs.sensors, curve->sensorID);
        // A good reading is not enough: a curve that yields no speed for it is faulted as well.
        return !value || !FanCurve::rpm(*value, curve->points);
    }
    if (const auto* profile = mode.as<FanMode::Profile>())
        return inputs.evaluateProfile(profile->profile).sensorMissing;
    return false;
}

std::optional<double> desiredRPM(const Fan& fan,
                                 const FanMode& mode,
                                 const ControlInputs& inputs,
                                 const FanHandOff& handOff)
{
    // Must precede the hand-off checks: a fan whose sensor has failed runs at full speed even
    // while it is guarded or handed off.
    if (isSensorFaulted(fan, mode, inputs))
        return fan.maxRPM;
    if (handOff.thermalGuarded)
        return std::nullopt;

    if (const auto* constant = mode.as<FanMode::Constant>())
        return clampToRange(constant->rpm, fan);
    if (const auto* ramp = mode.as<FanMode::Sensor>()) {
        if (inputs.gpuPowerGated && followsGPUPowerGate(ramp->sensorID))
            return clampToRange(fan.minRPM, fan);
        const auto value = usableValue(inputs.sensors, ramp->sensorID);
        if (!value)
            return fan.maxRPM;
        return clampToRange(rampRPM(*ramp, *value, fan), fan);
    }
    if (const auto* curve = mode.as<FanMode::Curve>()) {
        const bool systemBelow = curve->systemBelow.value_or(false);
        if (inputs.gpuPowerGated && followsGPUPowerGate(curve->sensorID)) {
            if (systemBelow)
                return std::nullopt;
            // A gated GPU has no temperature to look up, so the curve's coolest point sets the
            // speed, or the fan's minimum if there are no points.
            return clampToRange(coolestPointRPM(curve->points).value_or(fan.minRPM), fan);
        }
        const auto value = usableValue(inputs.sensors, curve->sensorID);
        if (!value)
            return fan.maxRPM;
        const double speed = FanCurve::rpm(*value, curve->points).value_or(fan.maxRPM);
        if (systemBelow && handOff.curveHandedOff)
            return std::nullopt;
        return clampToRange(speed, fan);
    }
    if (const auto* profile = mode.as<FanMode::Profile>()) {
        if (handOff.profileHandedOff)
            return std::nullopt;
        // A demand supplied by the caller takes precedence over the raw one, which is evaluated
        // only when none was given.
        const double demand = handOff.profileDemand ? *handOff.profileDemand
                                                    : inputs.evaluateProfile(profile->profile).rawDemand;
        return CoolingProfile::rpm(demand, fan);
    }
    return std::nullopt;
}

bool curveHandsOff(const Fan& fan, const FanMode& mode, const ControlInputs& inputs, bool wasHandedOff)
{
    (void)fan;
    const auto* curve = mode.as<FanMode::Curve>();
    if (!curve || !curve->systemBelow.value_or(false))
        return false;
    if (inputs.gpuPowerGated && followsGPUPowerGate(curve->sensorID))
        return true;
    const auto value = usableValue(inputs.sensors, curve->sensorID);
    // Without a reading the curve keeps the fan, so that desiredRPM can answer with full speed.
    if (!value)
        return false;
    return FanCurve::handsOff(*value, curve->points, wasHandedOff);
}

} // namespace DesiredSpeed

namespace {

// The speed a fan's own mode would ask for, judged against the guard level; none skips the fan.
std::optional<bool> targetBelowGuard(const Fan& fan,
                                     const FanMode& mode,
                                     double level,
                                     const ThermalGuard::Pass& pass)
{
    if (const auto* constant = mode.as<FanMode::Constant>())
        return DesiredSpeed::clampToRange(constant->rpm, fan) < level;
    if (const auto* ramp = mode.as<FanMode::Sensor>()) {
        const auto value = DesiredSpeed::usableValue(pass.sensors, ramp->sensorID);
        if (!value)
            return std::nullopt;
        return DesiredSpeed::clampToRange(DesiredSpeed::rampRPM(*ramp, *value, fan), fan) < level;
    }
    if (const auto* curve = mode.as<FanMode::Curve>()) {
        const auto value = DesiredSpeed::usableValue(pass.sensors, curve->sensorID);
        if (!value)
            return std::nullopt;
        const auto speed = FanCurve::rpm(*value, curve->points);
        if (!speed)
            return std::nullopt;
        return DesiredSpeed::clampToRange(*speed, fan) < level;
    }
    if (const auto* profile = mode.as<FanMode::Profile>()) {
        const auto evaluation = pass.evaluations.find(fan.id);
        if (evaluation != pass.evaluations.end() && evaluation->second.sensorMissing)
            return std::nullopt;
        std::optional<double> demand;
        // The live demand comes first and the evaluation's raw demand is the fallback, the same
        // preference as in desiredRPM.
        if (const auto live = pass.profileDemand.find(fan.id); live != pass.profileDemand.end())
            demand = live->second;
        else if (evaluation != pass.evaluations.end())
            demand = evaluation->second.rawDemand;
        // No known demand counts as below the guard level, as does a thermally capped profile
        // whatever its demand.
        if (!demand)
            return true;
        return profile->profile.isThermalCapped() || *demand < DesiredSpeed::guardDemand;
    }
    return std::nullopt;
}

} // namespace

// Returns true only when a pass in the serious or critical state changes the set. Fans dropped by
// the fault loop or released after recovery are not reported, so a caller must read guardedFans to
// notice those.
bool ThermalGuard::update(const Pass& pass)
{
    for (const auto& fan : pass.fans)
        if (pass.isFaulted(fan))
            guardedFans.erase(fan.id);

    if (pass.thermalState != ThermalState::serious && pass.thermalState != ThermalState::critical) {
        if (!guardedFans.empty()) {
            // The first pass out of the hot states starts the clock and later ones measure from
            // it. Once releaseSeconds have gone by, all guarded fans are released together.
            if (!recoveredSince)
                recoveredSince = pass.at;
            if (Seconds(pass.at - *recoveredSince).count() >= releaseSeconds) {
                guardedFans.clear();
                recoveredSince.reset();
            }
        } else {
            recoveredSince.reset();
        }
        return false;
    }

    // A return to a hot state cancels the countdown, so the next recovery has to last the full
    // time again.
    recoveredSince.reset();
    // Changes go into a copy, so the comparison at the end can tell whether this pass altered
    // anything.
    std::set<FanId> guarded = guardedFans;
    for (const auto& fan : pass.fans) {
        const auto modeEntry = pass.modes.find(fan.id);
        const FanMode mode = modeEntry != pass.modes.end() ? modeEntry->second : FanMode{};
        if (pass.isFaulted(fan) || mode.isAuto()) {
            guarded.erase(fan.id);
            continue;
        }
        // Once guarded, a fan is not judged by speed again; the checks below can add fans but not
        // remove them.
        if (guarded.count(fan.id))
            continue;
        const double level = DesiredSpeed::guardLevel(fan);
        const auto sent = pass.lastSent.find(fan.id);
        const double lastSent = sent != pass.lastSent.end() ? sent->second : 0;
        // Either speed at the level is enough to leave the fan alone. With a level of 3000, a fan
        // turning at 2500 that was last sent 3200 is skipped; one never sent a speed counts as 0.
        if (fan.currentRPM >= level || lastSent >= level)
            continue;
        if (targetBelowGuard(fan, mode, level, pass).value_or(false))
            guarded.insert(fan.id);
    }
    if (guarded == guardedFans)
        return false;
    guardedFans = std::move(guarded);
    return true;
}

} // namespace tavelin
