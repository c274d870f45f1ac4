/*
 * Maps each sensor group to its fixed raw text and back; the reverse lookup compares against
 * rawValue itself, so a new group needs a case there and an entry in allSensorGroups to be found.
 */
#include "app/model/SensorGroup.h"

namespace tavelin {

std::string_view rawValue(SensorGroup group)
{
    switch (group) {
    case SensorGroup::cpu:
        return "CPU";
    case SensorGroup::gpu:
        return "GPU";
    case SensorGroup::storage:
        return "Storage";
    case SensorGroup::battery:
        return "Battery";
    case SensorGroup::system:
        return "System";
    case SensorGroup::other:
        return "Other SMC Keys";
    }
    return "Other SMC Keys";
}

std::optional<SensorGroup> SensorGroupFromRawValue(std::string_view text)
{
    for (const SensorGroup group : allSensorGroups)
        if (rawValue(group) == text)
            return group;
    return std::nullopt;
}

} // namespace tavelin
