#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/SensorGroup.h"

namespace tavelin {

// One temperature input with its value in one poll. Identity is `id` (an opaque identifier
// compared exactly: "cpu.avg", "chip.max", "smc:" + SMC key, "hid:" + HID product name);
// equality and hashing take all four fields, so two readings of one sensor with different values
// differ. `value` is in °C and may be non-finite.
struct Sensor
{
    std::string id;
    std::string name;
    SensorGroup group = SensorGroup::other;
    double value = 0;

    bool operator==(const Sensor&) const = default;
};

// The sensor with this id in one reading, or null.
const Sensor* findSensor(const std::vector<Sensor>& sensors, std::string_view sensorID);

} // namespace tavelin

template <> struct std::hash<tavelin::Sensor>
{
    std::size_t operator()(const tavelin::Sensor& sensor) const noexcept;
};
