/*
 * Turns history samples into a plot model without touching any widget. chartPoints() flattens the
 * segments of each series into one list, chartYDomain() finds the vertical range over it, and
 * chartPlot() cuts the list back into lines and adds ticks, colours and legend. The order of the
 * list matters: lines are rebuilt from neighbouring points that carry the same segment label.
 */
#include "ui/chart/SeriesChartData.h"

#include "ui/chart/ChartTicks.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

double ChartTransform::apply(double value) const
{
    if (kind == Kind::temperature && unit == TemperatureUnit::fahrenheit)
        return value * 9 / 5 + 32;
    return value;
}

std::vector<ChartDataPoint> chartPoints(const std::vector<ChartSeries>& series, const ChartSegmentSource& segments)
{
    std::vector<ChartDataPoint> points;
    for (const ChartSeries& s : series) {
        const auto runs = segments(s.key);
        for (std::size_t n = 0; n < runs.size(); ++n) {
            const std::string segment = s.key + "#" + std::to_string(n);
            for (const History::Sample& sample : runs[n]) {
                const double value = s.transform.apply(sample.value);
                // Checked after the transform, on the value that would be drawn. A skipped sample
                // does not split its segment, so the line joins its neighbours directly.
                if (!std::isfinite(value))
                    continue;
                points.push_back({s.name, segment, secondsSinceEpoch(sample.date), value});
            }
        }
    }
    return points;
}

ChartRange chartYDomain(const std::vector<ChartDataPoint>& points, ChartScaling scaling)
{
    double lo = 0;
    double hi = 1;
    if (!points.empty()) {
        const auto [min, max] = std::minmax_element(points.begin(), points.end(),
                                                    [](const auto& a, const auto& b) { return a.value < b.value; });
        lo = min->value;
        hi = max->value;
    }
    double lower = 0;
    double upper = 0;
    // With a margin of 2, values from 41.3 to 58.2 give floor(39.3) = 39 and ceil(60.2) = 61.
    if (scaling.kind == ChartScaling::Kind::padded) {
        lower = std::floor(lo - scaling.amount);
        upper = std::ceil(hi + scaling.amount);
    } else {
        // Negative values still pull the lower end below zero. With a minimum of 1000, a highest
        // value of 2000 gives 2200, and one of 500 gives 1000.
        lower = lo > 0 ? 0 : lo;
        upper = std::max(scaling.amount, 1.1 * hi);
    }
    // A flat line would otherwise leave no height to map onto: all values at 45 with no margin
    // give 45 to 45, widened here to 45 to 46.
    if (!(upper > lower + 1))
        upper = lower + 1;
    return {lower, upper};
}

ChartPlotModel chartPlot(const ChartSnapshot& snapshot, const SeriesChartConfig& config)
{
    ChartPlotModel plot;
    // Colours by the host's list of names, so a series that has no samples yet shifts no other.
    std::vector<ChartLegendEntry> names;
    for (const ChartSeries& s : config.series) {
        if (std::none_of(names.begin(), names.end(), [&](const auto& e) { return e.name == s.name; }))
            names.push_back({s.name, config.tint.value_or(chartPalette[names.size() % std::size(chartPalette)])});
    }
    if (config.series.size() > 1)
        plot.legend = names;
    plot.empty = snapshot.points.empty();
    const double end = secondsSinceEpoch(snapshot.date);
    // The window ends at the reading's date, not at the newest point, so a series that stopped
    // early shows a gap at the right edge.
    plot.x = {end - config.range, end};
    plot.y = chartYDomain(snapshot.points, config.scaling);
    if (config.yMarks.empty()) {
        plot.yTicks = niceTicks(plot.y);
    } else {
        for (const ChartAxisMark& mark : config.yMarks)
            plot.yTicks.push_back(mark.value);
    }
    for (const ChartDataPoint& point : snapshot.points) {
        // A changed label starts a new line, which keeps gaps in the history open instead of
        // bridging them.
        if (plot.lines.empty() || plot.lines.back().segment != point.segment) {
            const auto entry = std::find_if(names.begin(), names.end(), [&](const auto& e) { return e.name == point.series; });
            plot.lines.push_back({point.segment, entry != names.end() ? entry->tint : chartPalette[0], {}});
        }
        plot.lines.back().points.push_back({point.date, point.value});
    }
    return plot;
}

} // namespace tavelin
