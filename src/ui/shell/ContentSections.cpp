/*
 * Copies the controller's live sensors and temperature unit into one value.
 */
#include "ui/shell/ContentSections.h"

#include "app/control/FanController.h"

namespace tavelin {

SensorsInput sensorsInput(const FanController& controller)
{
    return {controller.liveSensors(), controller.unit()};
}

} // namespace tavelin
