#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/hardware/History.h"
#include "app/model/TemperatureUnit.h"
#include "platform/runtime/Clock.h"
#include "ui/chart/ChartMapping.h"
#include "ui/chart/ChartPath.h"
#include "ui/style/Tint.h"

namespace tavelin {

// What a series chart draws, without Qt: which history series, how their values are shown, how
// the vertical axis is scaled, and the points and lines that come out of it. SeriesChart draws it;
// its hosts (the history card, the tile details) only fill in a SeriesChartConfig.

// How stored values are shown: as they are, or stored °C in the given unit.
struct ChartTransform
{
    enum class Kind
    {
        identity,
        temperature,
    };
    Kind kind = Kind::identity;
    TemperatureUnit unit = TemperatureUnit::celsius;

    static ChartTransform identity() { return {}; }
    static ChartTransform temperature(TemperatureUnit unit) { return {Kind::temperature, unit}; }
    double apply(double value) const;
    bool operator==(const ChartTransform&) const = default;
};

// One line of a chart: the history key it reads ("cpu.avg", "fan.0"), the name it is listed under
// (which also picks its colour) and how its values are shown.
struct ChartSeries
{
    std::string key;
    std::string name;
    ChartTransform transform;
    bool operator==(const ChartSeries&) const = default;
};

// The vertical axis: a margin around the values (rounded out to whole units), or from zero up to at
// least a minimum.
struct ChartScaling
{
    enum class Kind
    {
        padded,
        fromZero,
    };
    Kind kind = Kind::padded;
    double amount = 0;

    static ChartScaling padded(double margin) { return {Kind::padded, margin}; }
    static ChartScaling fromZero(double minimum) { return {Kind::fromZero, minimum}; }
    bool operator==(const ChartScaling&) const = default;
};

// A named mark on the vertical axis (a level's name in place of its number).
struct ChartAxisMark
{
    double value = 0;
    std::string label;
    bool operator==(const ChartAxisMark&) const = default;
};

struct SeriesChartConfig
{
    std::vector<ChartSeries> series;
    // The window, in seconds, ending at the last applied reading.
    double range = 300;
    std::string yLabel;
    ChartScaling scaling;
    int height = 170;
    bool area = false;
    ChartInterpolation interpolation = ChartInterpolation::monotone;
    // Every line and the area in this one colour.
    std::optional<Tint> tint;
    // When given, these marks replace the vertical axis's round numbers: grid lines at their
    // values, labelled with their texts.
    std::vector<ChartAxisMark> yMarks;
    bool operator==(const SeriesChartConfig&) const = default;
};

// One plotted sample: `segment` is "<key>#<n>", the n-th gap-free stretch of its series; `date` in
// seconds since the Unix epoch; `value` already transformed.
struct ChartDataPoint
{
    std::string series;
    std::string segment;
    double date = 0;
    double value = 0;
    bool operator==(const ChartDataPoint&) const = default;
};

// The points of one computation and the reading they were computed for.
struct ChartSnapshot
{
    std::vector<ChartDataPoint> points;
    WallTime date;
    bool operator==(const ChartSnapshot&) const = default;
};

// A series' samples in the window as gap-free segments, oldest first (the controller's
// chartSegments).
using ChartSegmentSource = std::function<std::vector<std::vector<History::Sample>>(const std::string& key)>;

// All points of the first series (segment after segment), then the second's, and so on. Samples
// whose value is not finite are left out: one would make the whole vertical domain unusable.
std::vector<ChartDataPoint> chartPoints(const std::vector<ChartSeries>& series, const ChartSegmentSource& segments);

// The vertical domain over the points (0 … 1 standing in for none), never narrower than one unit.
ChartRange chartYDomain(const std::vector<ChartDataPoint>& points, ChartScaling scaling);

// The five colours in the order distinct names first appear in the host's series list, cycling
// past five; a series without samples still takes its place.
inline constexpr Tint chartPalette[] = {Tint::blue, Tint::green, Tint::orange, Tint::purple, Tint::red};

struct ChartLegendEntry
{
    std::string name;
    Tint tint = Tint::blue;
    bool operator==(const ChartLegendEntry&) const = default;
};

// One drawn line: a segment's points in data units (x: seconds since the Unix epoch).
struct ChartLine
{
    std::string segment;
    Tint tint = Tint::blue;
    std::vector<ChartPoint> points;
    bool operator==(const ChartLine&) const = default;
};

// Everything the chart draws for one snapshot: compared before drawing, so an unchanged plot is
// never drawn again.
struct ChartPlotModel
{
    // No points: "Collecting data…" instead of a chart.
    bool empty = true;
    ChartRange x;
    ChartRange y;
    std::vector<double> yTicks;
    std::vector<ChartLine> lines;
    // Empty when the chart has a single series.
    std::vector<ChartLegendEntry> legend;
    bool operator==(const ChartPlotModel&) const = default;
};

ChartPlotModel chartPlot(const ChartSnapshot& snapshot, const SeriesChartConfig& config);

namespace chartText {
inline constexpr const char* collecting = "Collecting data…";
} // namespace chartText

} // namespace tavelin
