#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavelin {

// The group a sensor is listed under. The declaration order is the order in which groups are
// shown; the raw value is the group's identity and heading. No JSON form of its own.
enum class SensorGroup
{
    cpu,
    gpu,
    storage,
    battery,
    system,
    other,
};

inline constexpr std::array<SensorGroup, 6> allSensorGroups{
    SensorGroup::cpu,     SensorGroup::gpu,    SensorGroup::storage,
    SensorGroup::battery, SensorGroup::system, SensorGroup::other,
};

std::string_view rawValue(SensorGroup group);
// Exact match of a raw value ("Other SMC Keys"); any other text is no group.
std::optional<SensorGroup> SensorGroupFromRawValue(std::string_view text);

} // namespace tavelin
