/*
 * Scales fixed temperature shapes to a fan's speed range, interpolates a speed from a list of
 * points, and decides with hysteresis whether the Mac keeps the fan. The functions hold no state:
 * the caller passes the last hand-off answer back in. Points made from a template can go straight
 * into either lookup, and neither needs them sorted.
 */
#include "app/model/FanCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavelin {

namespace {

using Shape = std::array<std::pair<double, double>, 4>;

constexpr Shape shape(FanCurve::Template curveTemplate)
{
    switch (curveTemplate) {
    case FanCurve::Template::quiet:
        return {{{50, 0}, {65, 0.25}, {80, 0.6}, {95, 1.0}}};
    case FanCurve::Template::balanced:
        return {{{40, 0}, {55, 0.3}, {70, 0.65}, {85, 1.0}}};
    case FanCurve::Template::performance:
        return {{{35, 0.2}, {50, 0.5}, {65, 0.8}, {75, 1.0}}};
    }
    return {{{40, 0}, {55, 0.3}, {70, 0.65}, {85, 1.0}}};
}

} // namespace

std::string_view FanCurve::rawValue(Template curveTemplate)
{
    switch (curveTemplate) {
    case Template::quiet:
        return "Quiet";
    case Template::balanced:
        return "Balanced";
    case Template::performance:
        return "Performance";
    }
    return "Balanced";
}

std::vector<CurvePoint> FanCurve::points(Template forTemplate, double minRPM, double maxRPM)
{
    std::vector<CurvePoint> result;
    // For a fan of 1200 to 6000 RPM, the balanced fraction 0.3 at 55 °C becomes 1200 + 4800 * 0.3
    // = 2640 RPM.
    for (const auto& [temp, fraction] : shape(forTemplate))
        result.push_back(CurvePoint{Uuid::random(), temp, std::round(minRPM + (maxRPM - minRPM) * fraction)});
    return result;
}

std::optional<double> FanCurve::rpm(double at, const std::vector<CurvePoint>& points)
{
    if (points.empty())
        return std::nullopt;
    std::vector<CurvePoint> sorted = points;
    // Stability keeps points of equal temperature in list order, which settles which of them
    // counts as the later one.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.temp < b.temp; });
    if (at <= sorted.front().temp)
        return sorted.front().rpm;
    if (at >= sorted.back().temp)
        return sorted.back().rpm;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const auto& a = sorted[i - 1];
        const auto& b = sorted[i];
        if (at <= b.temp) {
            // Between 50 °C at 2000 RPM and 70 °C at 3000 RPM, 55 °C gives 2000 + 5 * 1000 / 20 =
            // 2250 RPM.
            const double span = b.temp - a.temp;
            if (span > 0.001)
                return a.rpm + (at - a.temp) * (b.rpm - a.rpm) / span;
            return b.rpm;
        }
    }
    // Only a temperature that is not a number gets here.
    return sorted.back().rpm;
}

bool FanCurve::handsOff(double at, const std::vector<CurvePoint>& points, bool wasHandedOff)
{
    if (points.empty())
        return false;
    const double lowest = std::min_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
                              return a.temp < b.temp;
                          })->temp;
    if (at >= lowest)
        return false;
    if (std::isnan(at))
        return wasHandedOff;
    // With the lowest point at 40 °C, a controlled fan is handed off at 37 °C but not at 38 °C,
    // while one already handed off stays so at 39 °C. The gap prevents flapping around a single
    // threshold.
    return wasHandedOff || at <= lowest - 3;
}

} // namespace tavelin
