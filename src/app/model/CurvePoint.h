#pragma once

#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// One point of an RPM curve: a speed in RPM at a temperature in °C. Identity is `id` (editors
// select and drag points by it; a new point gets a fresh random one); equality takes all three
// fields. Points may be stored in any order and may share temperatures.
// JSON: {"id": UUID text, "temp": number, "rpm": number}, all required.
struct CurvePoint
{
    Uuid id = Uuid::random();
    double temp = 0;
    double rpm = 0;

    bool operator==(const CurvePoint&) const = default;
};

void to_json(json::Json& out, const CurvePoint& point);
void from_json(const json::Json& in, CurvePoint& point);

} // namespace tavelin
