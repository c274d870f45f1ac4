#include "ui/shell/ContentSections.h"

#include "app/control/FanController.h"

namespace tavelin {

PresetBarInput presetBarInput(const FanController& controller)
{
    return {controller.customPresets(), controller.activePresetID(), controller.temporaryOverride(),
            controller.pausedSchedules(), controller.menuBarControlling()};
}

StatusBarInput statusBarInput(const FanController& controller)
{
    return {controller.helperState(), controller.updateInterval()};
}

} // namespace tavelin
