/*
 * Edits the profile-wide target settings on a copy of the draft and turns the profile into display
 * text. Each with-function takes the profile by value and returns it changed, so the caller's
 * draft stays as it was until the result is stored. A table of per-sensor defaults feeds both
 * creating a target and switching its sensor, and tuningModel collects the readouts in one pass.
 */
#include "ui/editors/ProfileTuning.h"

#include <algorithm>
#include <cmath>

#include "app/model/DemandGovernor.h"
#include "ui/editors/PercentCurveOps.h"

namespace tavelin {

TargetDefaults targetDefaults(const std::string& sensorID)
{
    if (sensorID == "smc:Ts0P")
        return {29, 10};
    if (sensorID == "smc:Ts1P")
        return {27, 10};
    if (sensorID == "chassis.airflow")
        return {36, 16};
    return {};
}

CoolingProfile withTargetEnabled(CoolingProfile profile, bool enabled)
{
    if (!profile.targetTemp) {
        const TargetDefaults defaults = targetDefaults("chip.max");
        profile.targetTemp = TargetTempConfig{enabled, "chip.max", defaults.targetTemp, defaults.band};
    } else {
        profile.targetTemp->enabled = enabled;
    }
    return profile;
}

CoolingProfile withTargetSensor(CoolingProfile profile, const std::string& sensorID)
{
    const TargetDefaults defaults = targetDefaults(sensorID);
    // Read before the assignment below replaces the whole config, so the switch survives a change
    // of sensor; a draft without a target gets one that is off.
    const bool enabled = profile.targetTemp && profile.targetTemp->enabled;
    profile.targetTemp = TargetTempConfig{enabled, sensorID, defaults.targetTemp, defaults.band};
    return profile;
}

CoolingProfile withTargetTemp(CoolingProfile profile, double targetTemp)
{
    // The finite check comes first because clamp would pass NaN through and turn an infinity into
    // a range end. Finite values are clamped: 120 becomes 100, 10 becomes 25.
    if (profile.targetTemp && std::isfinite(targetTemp))
        profile.targetTemp->targetTemp = std::clamp(targetTemp, targetTempLow, targetTempHigh);
    return profile;
}

std::string floorReadout(double floorPercent, const Fan& fan)
{
    return wholeNumberText(floorPercent) + "% · " + wholeNumberText(CoolingProfile::rpm(floorPercent, fan)) + " rpm";
}

std::string bandReadout(double band, TemperatureUnit unit)
{
    // A band of 20 gives 10 in Celsius and 10 × 1.8 = 18 in Fahrenheit.
    const double half = band * 0.5 * (unit == TemperatureUnit::fahrenheit ? 1.8 : 1.0);
    return "±" + wholeNumberText(half) + "°" + std::string(suffix(unit)) + " band";
}

std::string aimsForLabel(double targetTemp, TemperatureUnit unit)
{
    return "Aims for " + format(unit, targetTemp);
}

TuningModel
tuningModel(const CoolingProfile& profile, const Fan& fan, TemperatureUnit unit, const std::vector<Sensor>& liveSensors)
{
    TuningModel model;
    model.response = profile.response;
    model.responseText = DemandGovernor::responseDescription(profile.response);
    model.floorPercent = profile.floorPercent;
    model.floorText = floorReadout(profile.floorPercent, fan);
    model.autoAtIdle = profile.autoAtIdle;
    model.showCappedWarning = profile.isThermalCapped();
    model.targetOn = profile.targetTemp && profile.targetTemp->enabled;
    // With the target off or absent the target fields keep their defaults, and the dereference
    // below is reached only when a target exists.
    if (!model.targetOn)
        return model;
    const TargetTempConfig& target = *profile.targetTemp;
    for (const Sensor& sensor : liveSensors) {
        if (sensor.group == SensorGroup::other)
            continue;
        // Taken before the push, so the index counts the filtered list and not liveSensors: a
        // target second in liveSensors after one skipped sensor gets index 0.
        if (sensor.id == target.sensorID)
            model.targetSensorIndex = static_cast<int>(model.targetSensors.size());
        model.targetSensors.push_back({sensor.id, sensor.name});
    }
    model.targetTemp = target.targetTemp;
    model.aimsFor = aimsForLabel(target.targetTemp, unit);
    model.band = bandReadout(target.band, unit);
    return model;
}

} // namespace tavelin
