#pragma once

#include <string>
#include <vector>

#include "app/model/CoolingProfile.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "ui/editors/ProfileEditorModel.h"

namespace tavelin {

// The profile-wide settings under the curves: response, minimum floor, idle hand-off and the
// optional target temperature. The band is never edited, only derived from the target sensor.
// Qt-free, pure.

struct TargetDefaults
{
    double targetTemp = 75;
    double band = 20;
    bool operator==(const TargetDefaults&) const = default;
};

// The chassis sensors' own set points (their proxies run much cooler than the chip); every other
// sensor aims for 75 °C with a 20 °C band.
TargetDefaults targetDefaults(const std::string& sensorID);

// The stepper's range, °C, whatever unit is shown.
inline constexpr double targetTempLow = 25;
inline constexpr double targetTempHigh = 100;

// Switching keeps the sensor, target and band (off then on restores them); a draft without a
// target gets "chip.max" with its defaults.
CoolingProfile withTargetEnabled(CoolingProfile profile, bool enabled);
// A new target sensor brings its own target and band, replacing any the user set.
CoolingProfile withTargetSensor(CoolingProfile profile, const std::string& sensorID);
// The stepper's value, °C, kept within its range; a value that is not finite changes nothing.
CoolingProfile withTargetTemp(CoolingProfile profile, double targetTemp);

// "20% · 1960 rpm": the floor and the speed it holds the fan at.
std::string floorReadout(double floorPercent, const Fan& fan);
// "±10°C band": half the band in the shown unit (a difference: no offset), rounded.
std::string bandReadout(double band, TemperatureUnit unit);
// "Aims for 75°C".
std::string aimsForLabel(double targetTemp, TemperatureUnit unit);

struct TuningModel
{
    double response = 0;
    std::string responseText;
    double floorPercent = 0;
    std::string floorText;
    bool autoAtIdle = false;
    bool showCappedWarning = false;

    bool targetOn = false;
    // Every live sensor but raw SMC keys, by name; -1 when the target's is not live.
    std::vector<SensorOption> targetSensors;
    int targetSensorIndex = -1;
    double targetTemp = 0;
    std::string aimsFor;
    std::string band;

    bool operator==(const TuningModel&) const = default;
};

TuningModel tuningModel(const CoolingProfile& profile,
                        const Fan& fan,
                        TemperatureUnit unit,
                        const std::vector<Sensor>& liveSensors);

namespace profileTuningText {
inline constexpr const char* fanResponse = "Fan response";
inline constexpr const char* gradual = "Gradual";
inline constexpr const char* instant = "Instant";
inline constexpr const char* minimumFloor = "Minimum floor";
inline constexpr const char* autoAtIdle = "Let macOS control the fan at idle (after 15 s at 0% demand)";
inline constexpr const char* cappedWarning =
    "This profile caps fan speed below 100%. Under Serious or Critical thermal pressure, Tavelin hands control "
    "back to macOS Automatic.";
inline constexpr const char* targetToggle = "Also aim for a target temperature (highest demand wins)";
} // namespace profileTuningText

} // namespace tavelin
