/*
 * Copies the controller's current state into a model that owns its note text.
 */
#include "ui/updates/UpdateSettingsModel.h"

#include "app/shell/UpdateController.h"

namespace tavelin {

UpdateSettingsModel updateSettingsModel(const UpdateController& updates)
{
    return {updates.automaticChecks(), updates.available(), updates.canCheck(), std::string(updates.note())};
}

} // namespace tavelin
