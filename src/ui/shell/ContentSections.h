#pragma once

#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"

#include <optional>
#include <vector>

namespace tavelin {

class FanController;

// What the place of the sensors pane reads; it draws nothing of it yet, but it is observed on its
// own already, so a reading redraws it only when its own input changed.
struct SensorsInput
{
    std::vector<Sensor> sensors;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool operator==(const SensorsInput&) const = default;
};
SensorsInput sensorsInput(const FanController& controller);

} // namespace tavelin
