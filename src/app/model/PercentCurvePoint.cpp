/*
 * Writes a cooling-curve point as a JSON object and reads it back under the same keys, id
 * included, so a point keeps its identity across a save.
 */
#include "app/model/PercentCurvePoint.h"

#include "platform/json/JsonCodec.h"

namespace tavelin {

void to_json(json::Json& out, const PercentCurvePoint& point)
{
    out = json::Json::object();
    json::put(out, "id", point.id);
    json::put(out, "temp", point.temp);
    json::put(out, "percent", point.percent);
}

void from_json(const json::Json& in, PercentCurvePoint& point)
{
    point.id = json::required<Uuid>(in, "id");
    point.temp = json::required<double>(in, "temp");
    point.percent = json::required<double>(in, "percent");
}

} // namespace tavelin
