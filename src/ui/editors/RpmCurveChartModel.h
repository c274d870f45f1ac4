#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Uuid.h"
#include "ui/chart/ChartMapping.h"
#include "ui/editors/RpmCurveModel.h"

namespace tavelin {

// What the RPM curve chart draws, in data units (x: temperature in the unit shown, y: RPM), from
// the editor's state, the live temperature of the curve's sensor and the hand-off flag. Qt-free;
// the widget maps it through one ChartMapping and paints it.
struct RpmCurveChartModel
{
    // A horizontal dashed rule at `rpm` from x `from` to x `to`.
    struct Rule
    {
        double rpm = 0;
        double from = 0;
        double to = 0;
        bool operator==(const Rule&) const = default;
    };
    struct PointMark
    {
        Uuid id;
        ChartPoint at;
        // Orange and larger when selected, accent otherwise.
        bool selected = false;
        bool operator==(const PointMark&) const = default;
    };
    // The live temperature: a vertical orange rule with a text at its top and, unless the fan is
    // handed to the Mac there, an orange diamond at the speed the curve asks for.
    struct LiveMarker
    {
        double x = 0;
        // "Now 62°C → 2400 rpm", or "Now 35°C → macOS" while handing off.
        std::string text;
        // The text ends at the rule (above 75 °C) rather than starting there.
        bool trailing = false;
        std::optional<double> diamondRpm;
        bool operator==(const LiveMarker&) const = default;
    };

    // The temperature domain in the unit shown; the speed domain padded by 5 % of the fan's range
    // (at least 1 RPM), never below 0 and at least 1 RPM tall.
    ChartRange x;
    ChartRange y;
    // "°C" or "°F"; the vertical axis is "rpm".
    std::string xLabel;
    // The sorted points, straight segments; the area under them reaches down to the fan's minimum.
    std::vector<ChartPoint> curve;
    double areaBase = 0;
    // With points only: the region below the first point where the Mac has the fan ("macOS"),
    // or the rule holding the first point's speed there; and the rule holding the last one's above.
    std::optional<ChartRange> handOff;
    std::optional<Rule> lowRule;
    std::optional<Rule> highRule;
    std::vector<PointMark> marks;
    std::optional<LiveMarker> live;

    bool operator==(const RpmCurveChartModel&) const = default;
};

// currentTemp in °C, none without a live reading.
RpmCurveChartModel rpmCurveChart(const RpmCurveModel& model, std::optional<double> currentTemp, bool systemBelow);

} // namespace tavelin
