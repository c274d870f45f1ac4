/*
 * Builds everything the chart shows in one pass, converting temperatures to the shown unit on the
 * way. The axes are always filled; the curve, marks and rules need points, and the live marker
 * also needs a reading and a speed from the curve.
 */
#include "ui/editors/RpmCurveChartModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavelin {

namespace {

// The whole part as text, fraction dropped; through to_chars so no value can overflow a cast.
std::string wholeNumber(double value)
{
    // The largest double has 309 digits before the point, so 400 characters hold any finite value
    // and its sign.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, std::trunc(value), std::chars_format::fixed, 0);
    return result.ec == std::errc{} ? std::string(digits, result.ptr) : std::string();
}

} // namespace

RpmCurveChartModel rpmCurveChart(const RpmCurveModel& model, std::optional<double> currentTemp, bool systemBelow)
{
    RpmCurveChartModel chart;
    chart.x = {model.shown(model.tempDomain.lo), model.shown(model.tempDomain.hi)};
    // A fan from 1400 to 6000 gets a pad of 230 and a domain of 1170 to 6230. When both limits are
    // 2000 the pad is 0.05 and the top is lifted to 2001.
    const double pad = 0.05 * std::max(model.maxRPM - model.minRPM, 1.0);
    chart.y = {std::max(model.minRPM - pad, 0.0), std::max(model.maxRPM + pad, model.minRPM + 1)};
    chart.xLabel = model.unit == TemperatureUnit::fahrenheit ? "°F" : "°C";
    chart.areaBase = model.minRPM;

    const std::vector<CurvePoint> order = model.sorted();
    for (const CurvePoint& point : order) {
        const ChartPoint at{model.shown(point.temp), point.rpm};
        chart.curve.push_back(at);
        chart.marks.push_back({point.id, at, model.selection == point.id});
    }
    if (!order.empty()) {
        const double first = model.shown(order.front().temp);
        const double last = model.shown(order.back().temp);
        if (systemBelow)
            chart.handOff = ChartRange{chart.x.lo, first};
        else
            chart.lowRule = RpmCurveChartModel::Rule{order.front().rpm, chart.x.lo, first};
        chart.highRule = RpmCurveChartModel::Rule{order.back().rpm, last, chart.x.hi};
    }

    if (!currentTemp)
        return chart;
    const std::optional<double> curveRpm = FanCurve::rpm(*currentTemp, model.points);
    if (!curveRpm)
        return chart;
    // The marker shows what the fan can do: a curve value of 900 with a minimum of 1400 reads
    // 1400.
    const double speed = std::min(std::max(*curveRpm, model.minRPM), model.maxRPM);
    // Compared in °C, whatever unit is shown, and strictly: exactly at the first point the curve
    // already has the fan.
    const bool handingOff = systemBelow && *currentTemp < order.front().temp;
    RpmCurveChartModel::LiveMarker live;
    live.x = model.shown(*currentTemp);
    live.trailing = *currentTemp > 75;
    live.text =
        "Now " + format(model.unit, *currentTemp) + " → " + (handingOff ? "macOS" : wholeNumber(speed) + " rpm");
    if (!handingOff)
        live.diamondRpm = speed;
    chart.live = live;
    return chart;
}

} // namespace tavelin
