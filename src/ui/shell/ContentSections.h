#pragma once

#include "app/control/HelperState.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"

#include <optional>
#include <vector>

namespace tavelin {

class FanController;

// What the places of the sensors pane and the status bar read; they draw nothing
// of it yet, but each is observed on its own already, so a reading redraws a place only when its
// own input changed.
struct SensorsInput
{
    std::vector<Sensor> sensors;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool operator==(const SensorsInput&) const = default;
};
SensorsInput sensorsInput(const FanController& controller);

struct StatusBarInput
{
    HelperState helperState;
    double updateInterval = 2;
    bool operator==(const StatusBarInput&) const = default;
};
StatusBarInput statusBarInput(const FanController& controller);

} // namespace tavelin
