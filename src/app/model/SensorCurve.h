#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/ChipSensorFilter.h"
#include "app/model/PercentCurvePoint.h"
#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// One input of a cooling profile: temperature-to-percent points for one sensor, interpolated
// linearly. Identity is `id`; equality takes every field. `name` opens the evaluation label and
// validation messages. A disabled curve is ignored by evaluation and validation; an absent
// `chipFilter` means `both`; `optionalOnHardware` skips the curve on a Mac without its sensor
// instead of forcing maximum speed. Pure value, any thread.
// JSON: "id", "name", "sensorID", "points", "enabled", "optionalOnHardware" required;
// "chipFilter" written only when present, read as absent when missing or null.
struct SensorCurve
{
    static constexpr std::size_t maxPoints = 32;

    Uuid id = Uuid::random();
    std::string name;
    std::string sensorID;
    std::vector<PercentCurvePoint> points;
    bool enabled = true;
    std::optional<ChipSensorFilter> chipFilter;
    bool optionalOnHardware = false;

    bool operator==(const SensorCurve&) const = default;

    // 2 to 32 points, every temp finite within 0...125 and percent within 0...100, temps strictly
    // rising and percents never falling in stored order.
    bool isValid() const;

    // A copy with repaired points (finite, at most 32, clamped, sorted, made monotonic); every
    // other field unchanged. May still be invalid (fewer than 2 points): check isValid().
    SensorCurve sanitized() const;

    // Demand in percent at a temperature, clamped to 0...100; absent for a non-finite
    // temperature or a curve that is not valid as stored (no sanitising here).
    std::optional<double> percent(double at) const;

    // percent(at) for a curve the caller has just found isValid(): the evaluation checks every
    // curve before reading its sensor, and checking the points twice per tick doubled its cost.
    std::optional<double> percentAssumingValid(double at) const;
};

void to_json(json::Json& out, const SensorCurve& curve);
void from_json(const json::Json& in, SensorCurve& curve);

} // namespace tavelin
