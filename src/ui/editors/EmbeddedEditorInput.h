#pragma once

#include "app/model/CoolingProfile.h"
#include "app/model/CurvePoint.h"
#include "app/model/Fan.h"
#include "app/model/TemperatureUnit.h"

#include <optional>
#include <vector>

namespace tavelin {

// What the fan mode editor hands the RPM-curve editor it embeds: the draft's points (the editor
// writes them back through its host), the fan the curve is for, the unit shown, the current
// temperature of the draft's sensor (none when that sensor is not in the reading), whether the fan
// goes back to the system below the first point, the temperature domain in °C and the height of a
// row of its points table. Qt-free.
struct CurveEditorInput
{
    std::vector<CurvePoint> points;
    Fan fan;
    TemperatureUnit unit = TemperatureUnit::celsius;
    std::optional<double> currentTemp;
    bool systemBelow = false;
    double tempLow = 20;
    double tempHigh = 110;
    int rowHeight = 28;
    bool operator==(const CurveEditorInput&) const = default;
};

// What it hands the cooling-profile editor: the draft's profile (written back the same way) and
// the fan. The profile editor reads sensors and the unit from the controller itself.
struct ProfileEditorInput
{
    CoolingProfile profile;
    Fan fan;
    bool operator==(const ProfileEditorInput&) const = default;
};

} // namespace tavelin
