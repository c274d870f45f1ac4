/*
 * Converts an RPM curve point to and from JSON under the same three keys.
 */
#include "app/model/CurvePoint.h"

#include "platform/json/JsonCodec.h"

namespace tavelin {

void to_json(json::Json& out, const CurvePoint& point)
{
    out = json::Json::object();
    json::put(out, "id", point.id);
    json::put(out, "temp", point.temp);
    json::put(out, "rpm", point.rpm);
}

void from_json(const json::Json& in, CurvePoint& point)
{
    // Temperature and speed are taken as stored, with no range or order check here.
    point.id = json::required<Uuid>(in, "id");
    point.temp = json::required<double>(in, "temp");
    point.rpm = json::required<double>(in, "rpm");
}

} // namespace tavelin
