#include "ui/shell/ContentSections.h"

#include "app/control/FanController.h"

namespace tavelin {

SensorsInput sensorsInput(const FanController& controller)
{
    return {controller.liveSensors(), controller.unit()};
}

StatusBarInput statusBarInput(const FanController& controller)
{
    return {controller.helperState(), controller.updateInterval()};
}

} // namespace tavelin
