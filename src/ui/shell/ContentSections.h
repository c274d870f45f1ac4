#pragma once

#include "app/automation/PausedScheduleInfo.h"
#include "app/automation/TemporaryOverride.h"
#include "app/model/HelperState.h"
#include "app/model/Preset.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"

#include <optional>
#include <vector>

namespace tavelin {

class FanController;

// What the places of the preset bar and the status bar read; they draw nothing of it yet, but
// each is observed on its own already, so a reading redraws a place only when its own input
// changed.

struct PresetBarInput
{
    std::vector<Preset> customPresets;
    std::optional<Uuid> activePresetID;
    std::optional<TemporaryOverride> temporaryOverride;
    std::vector<PausedScheduleInfo> pausedSchedules;
    bool menuBarControlling = false;
    bool operator==(const PresetBarInput&) const = default;
};
PresetBarInput presetBarInput(const FanController& controller);

struct StatusBarInput
{
    HelperState helperState;
    double updateInterval = 2;
    bool operator==(const StatusBarInput&) const = default;
};
StatusBarInput statusBarInput(const FanController& controller);

} // namespace tavelin
