#pragma once

#include <string>

#include "platform/json/JsonFwd.h"

namespace tavelin {

// The target-temperature input of a cooling profile: holds a sensor near `targetTemp` (°C, valid
// 0...125), asking 50 % at the target and moving linearly across a band of `band` °C (at least 1)
// from 0 % to 100 %. Equality takes every field.
// JSON: "enabled", "sensorID", "targetTemp", "band", all required.
struct TargetTempConfig
{
    bool enabled = false;
    std::string sensorID;
    double targetTemp = 0;
    double band = 0;

    bool operator==(const TargetTempConfig&) const = default;

    // The set point and band are usable: both finite, target within 0...125, band at least 1.
    bool hasValidSetPoint() const;

    // Demand in percent at a temperature, from `targetTemp` and `band` only. The safe side for
    // anything unusable (bad set point or band, non-finite temperature) is 100.
    double demand(double at) const;
};

void to_json(json::Json& out, const TargetTempConfig& config);
void from_json(const json::Json& in, TargetTempConfig& config);

} // namespace tavelin
