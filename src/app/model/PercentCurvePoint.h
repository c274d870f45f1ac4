#pragma once

#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// One point of a cooling-profile curve: a demand in percent (0...100) at a temperature in °C.
// Identity is `id`; equality takes all three fields.
// JSON: {"id": UUID text, "temp": number, "percent": number}, all required.
struct PercentCurvePoint
{
    Uuid id = Uuid::random();
    double temp = 0;
    double percent = 0;

    bool operator==(const PercentCurvePoint&) const = default;
};

void to_json(json::Json& out, const PercentCurvePoint& point);
void from_json(const json::Json& in, PercentCurvePoint& point);

} // namespace tavelin
