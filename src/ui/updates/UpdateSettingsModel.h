#pragma once

#include <string>

namespace tavelin {

class UpdateController;

// What the Updates pane shows, read from the update controller. Qt-free.
struct UpdateSettingsModel
{
    bool automaticChecks = false;
    // Automatic checks can be switched only where updating is on at all.
    bool automaticEnabled = false;
    bool checkEnabled = false;
    std::string note;
    bool operator==(const UpdateSettingsModel&) const = default;
};

UpdateSettingsModel updateSettingsModel(const UpdateController& updates);

} // namespace tavelin
