/*
 * Validates, repairs, evaluates and serialises a curve of temperature-to-percent points. percent
 * checks the stored points on every call and then hands over to percentAssumingValid, which needs
 * them non-empty and strictly rising in temp. sanitized repairs a copy and leaves the stored
 * points alone, so its result has to pass isValid before it can be evaluated. The JSON functions
 * call neither isValid nor sanitized.
 */
#include "app/model/SensorCurve.h"

#include <algorithm>
#include <cmath>

#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

// The bounds are finite, so the comparisons alone already reject NaN and both infinities.
bool inRange(double value, double low, double high)
{
    return value >= low && value <= high;
}

} // namespace

bool SensorCurve::isValid() const
{
    if (points.size() < 2 || points.size() > maxPoints)
        return false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& point = points[i];
        if (!inRange(point.temp, 0, 125) || !inRange(point.percent, 0, 100))
            return false;
        // Equal percents may follow each other, equal temps may not: 40/30 then 50/30 passes,
        // 40/30 then 40/50 fails.
        if (i > 0 && (point.temp <= points[i - 1].temp || point.percent < points[i - 1].percent))
            return false;
    }
    return true;
}

SensorCurve SensorCurve::sanitized() const
{
    std::vector<PercentCurvePoint> repaired;
    repaired.reserve(std::min(points.size(), maxPoints));
    for (const auto& point : points) {
        if (!std::isfinite(point.temp) || !std::isfinite(point.percent))
            continue;
        // The cap applies before sorting: the first 32 as stored survive, not the 32 coolest.
        if (repaired.size() == maxPoints)
            break;
        PercentCurvePoint clamped = point;
        clamped.temp = std::clamp(point.temp, 0.0, 125.0);
        clamped.percent = std::clamp(point.percent, 0.0, 100.0);
        repaired.push_back(clamped);
    }
    std::stable_sort(repaired.begin(), repaired.end(), [](const auto& a, const auto& b) {
        return a.temp < b.temp || (a.temp == b.temp && a.percent < b.percent);
    });

    SensorCurve result = *this;
    // With no points or one there is nothing to order, and the loops and front() below rely on at
    // least two.
    if (repaired.size() < 2) {
        result.points = std::move(repaired);
        return result;
    }
    // A running maximum only ever raises demand: percents 30, 60, 50 become 30, 60, 60.
    for (std::size_t i = 1; i < repaired.size(); ++i)
        repaired[i].percent = std::max(repaired[i].percent, repaired[i - 1].percent);
    // Pushes crowded temps upwards: 40, 40, 40 becomes 40, 40.5, 41. The cap at 125 can leave
    // equal temps at the top, which the backward pass then pulls down: 125, 125, 125 becomes 124,
    // 124.5, 125.
    for (std::size_t i = 1; i < repaired.size(); ++i)
        if (repaired[i].temp <= repaired[i - 1].temp)
            repaired[i].temp = std::min(repaired[i - 1].temp + 0.5, 125.0);
    for (std::size_t i = repaired.size() - 1; i-- > 0;)
        if (repaired[i].temp >= repaired[i + 1].temp)
            repaired[i].temp = std::max(repaired[i + 1].temp - 0.5, 0.0);

    // Keeps only points above the last one kept, so temps rise strictly whatever the two passes
    // left.
    result.points.clear();
    result.points.push_back(repaired.front());
    for (std::size_t i = 1; i < repaired.size(); ++i)
        if (repaired[i].temp > result.points.back().temp)
            result.points.push_back(repaired[i]);
    return result;
}

std::optional<double> SensorCurve::percent(double at) const
{
    if (!isValid())
        return std::nullopt;
    return percentAssumingValid(at);
}

std::optional<double> SensorCurve::percentAssumingValid(double at) const
{
    if (!std::isfinite(at))
        return std::nullopt;
    // Outside the points the curve is flat: the last percent holds from the last temp upwards, the
    // first percent from the first temp downwards.
    double value = points.back().percent;
    if (at <= points.front().temp) {
        value = points.front().percent;
    } else if (at < points.back().temp) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            if (at > b.temp)
                continue;
            const double span = b.temp - a.temp;
            // Between 40/20 and 60/60, a temperature of 50 gives 20 + 10 * 40 / 20 = 40. A segment
            // no wider than 0.001 takes its upper percent instead of dividing by a tiny span.
            value = span <= 0.001 ? b.percent : a.percent + (at - a.temp) * (b.percent - a.percent) / span;
            break;
        }
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, 0.0, 100.0);
}

void to_json(json::Json& out, const SensorCurve& curve)
{
    out = json::Json::object();
    json::put(out, "id", curve.id);
    json::put(out, "name", curve.name);
    json::put(out, "sensorID", curve.sensorID);
    json::put(out, "points", curve.points);
    json::put(out, "enabled", curve.enabled);
    json::putOptional(out, "chipFilter", curve.chipFilter);
    json::put(out, "optionalOnHardware", curve.optionalOnHardware);
}

void from_json(const json::Json& in, SensorCurve& curve)
{
    curve.id = json::required<Uuid>(in, "id");
    curve.name = json::required<std::string>(in, "name");
    curve.sensorID = json::required<std::string>(in, "sensorID");
    curve.points = json::required<std::vector<PercentCurvePoint>>(in, "points");
    curve.enabled = json::required<bool>(in, "enabled");
    curve.chipFilter = json::optional<ChipSensorFilter>(in, "chipFilter");
    curve.optionalOnHardware = json::required<bool>(in, "optionalOnHardware");
}

} // namespace tavelin
