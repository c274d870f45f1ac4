/*
 * Turns a refused import into one sentence for the user, chosen by the error's case and completed
 * with its version number or detail text.
 */
#include "app/shell/ConfigBackupError.h"

namespace tavelin {

std::string ConfigBackupError::errorDescription() const
{
    switch (kind) {
    case Case::unsupportedSchemaVersion:
        return "Unsupported configuration version (" + std::to_string(version) + ").";
    case Case::invalidMode:
        return "Invalid fan mode in configuration: " + detail;
    case Case::invalidPreset:
        return "Invalid preset in configuration: " + detail;
    case Case::invalidRule:
        return "Invalid rule in configuration: " + detail;
    case Case::invalidSettings:
        return "Invalid setting in configuration: " + detail;
    case Case::fileTooLarge:
        return "Configuration file exceeds the 512 KB safety limit.";
    // Leaves the switch for the shared last return, so a value outside the enum also gets a text.
    case Case::invalidFormat:
        break;
    }
    return "File is not a valid Tavelin configuration JSON.";
}

} // namespace tavelin
