/*
 * Checks the steps that turn recorded history into something a chart can paint, without any
 * widget. chartPoints reads segments of samples by series key and gives transformed, labelled
 * points; chartYDomain picks the vertical range for them; chartPlot joins a snapshot of points
 * with a configuration into lines, colours, legend and ticks. Times are built on the fixed t0, so
 * ranges and dates can be compared exactly.
 */
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "ui/chart/SeriesChartData.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

constexpr double t0 = 1797508800; // 2026-12-17 12:00 UTC

History::Sample sample(double seconds, double value)
{
    return {wallTimeFromEpochSeconds(t0 + seconds), value};
}

// Points one second apart in a single segment; only the values matter to the vertical range.
std::vector<ChartDataPoint> valuesAt(std::initializer_list<double> values)
{
    std::vector<ChartDataPoint> points;
    double t = 0;
    for (const double v : values)
        points.push_back({"s", "s#0", t++, v});
    return points;
}

TEST(SeriesChartDataTest, VerticalDomainFollowsTheScaling)
{
    // Padding is added on both sides and then rounded out to whole numbers: 41.2 - 3 = 38.2 gives
    // 38, and 47.9 + 3 = 50.9 gives 51. From zero, a tenth of the highest value is added before
    // the minimum is applied: 95 becomes 104.5 and passes 100, while 40 becomes 44 and is raised
    // to 100. A range never collapses: a constant 45 without padding becomes 45 to 46.
    const struct
    {
        const char* name;
        std::vector<ChartDataPoint> points;
        ChartScaling scaling;
        ChartRange expected;
    } cases[] = {
        {"padded 3 rounds out", valuesAt({41.2, 47.9}), ChartScaling::padded(3), {38, 51}},
        {"padded 3 over a constant", valuesAt({45, 45}), ChartScaling::padded(3), {42, 48}},
        {"padded 0 over a constant whole value", valuesAt({45}), ChartScaling::padded(0), {45, 46}},
        {"from zero, above the minimum", valuesAt({3, 95}), ChartScaling::fromZero(100), {0, 104.5}},
        {"from zero, under the minimum", valuesAt({3, 40}), ChartScaling::fromZero(100), {0, 100}},
        {"from zero over a constant 0", valuesAt({0, 0}), ChartScaling::fromZero(20), {0, 20}},
        {"from zero keeps negative values", valuesAt({-5, 10}), ChartScaling::fromZero(1), {-5, 11}},
        {"no points", {}, ChartScaling::padded(0), {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartRange domain = chartYDomain(c.points, c.scaling);
        EXPECT_DOUBLE_EQ(domain.lo, c.expected.lo);
        EXPECT_DOUBLE_EQ(domain.hi, c.expected.hi);
    }
}

TEST(SeriesChartDataTest, PointsNumberSegmentsTransformAndSkipUnusableValues)
{
    const std::map<std::string, std::vector<std::vector<History::Sample>>> history = {
        // A 5-minute hole splits the series in two segments.
        {"cpu.avg", {{sample(0, 20), sample(2, 21)}, {sample(302, std::nan("")), sample(304, 22)}}},
        {"fan.0", {{sample(0, 1200)}}},
    };
    // A key without history yields no segments, which is how "gpu.avg" drops out of the result
    // below.
    const ChartSegmentSource source = [&](const std::string& key) {
        const auto found = history.find(key);
        return found == history.end() ? std::vector<std::vector<History::Sample>> {} : found->second;
    };
    const std::vector<ChartSeries> series = {
        {"cpu.avg", "CPU", ChartTransform::temperature(TemperatureUnit::fahrenheit)},
        {"gpu.avg", "GPU", ChartTransform::temperature(TemperatureUnit::celsius)},
        {"fan.0", "Left", ChartTransform::identity()},
    };
    // Points follow the order of the series list. The segment name is the key with the segment's
    // number, and the value is converted: 20 °C is 68 °F. The sample at 302 s is not a number and
    // is skipped, but its segment still counts as #1.
    const std::vector<ChartDataPoint> expected = {
        {"CPU", "cpu.avg#0", t0, 68},
        {"CPU", "cpu.avg#0", t0 + 2, 69.8},
        {"CPU", "cpu.avg#1", t0 + 304, 71.6},
        {"Left", "fan.0#0", t0, 1200},
    };
    const auto points = chartPoints(series, source);
    // Stops here on a different count, since the loop indexes both lists.
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].segment, expected[i].segment) << i;
        EXPECT_EQ(points[i].series, expected[i].series) << i;
        EXPECT_DOUBLE_EQ(points[i].date, expected[i].date) << i;
        EXPECT_DOUBLE_EQ(points[i].value, expected[i].value) << i;
    }
    // The Celsius series above has no samples, so its transform is checked directly: the value
    // passes unchanged.
    EXPECT_DOUBLE_EQ(ChartTransform::temperature(TemperatureUnit::celsius).apply(20), 20);
}

TEST(SeriesChartDataTest, PlotColoursByTheHostsNamesAndShowsALegendOnlyForSeveralSeries)
{
    // Keys come from the position in the list (k0, k1, ...), so two series may share a name and
    // still be told apart.
    const auto config = [](std::vector<std::string> names, std::optional<Tint> tint = std::nullopt) {
        SeriesChartConfig c;
        for (std::size_t i = 0; i < names.size(); ++i)
            c.series.push_back({"k" + std::to_string(i), names[i], {}});
        c.tint = tint;
        c.range = 300;
        return c;
    };
    ChartSnapshot snapshot;
    snapshot.date = wallTimeFromEpochSeconds(t0);
    // k0 has no samples: k1 and k2 keep the colours their places in the list give them.
    snapshot.points = {{"B", "k1#0", t0 - 10, 1}, {"B", "k1#0", t0 - 8, 2}, {"B", "k1#1", t0 - 2, 3},
                       {"A", "k2#0", t0 - 10, 4}};

    const ChartPlotModel plot = chartPlot(snapshot, config({"C", "B", "A"}));
    EXPECT_FALSE(plot.empty);
    // The horizontal range ends at the snapshot's date and reaches back by the configured 300
    // seconds, even though the oldest point is only 10 seconds old.
    EXPECT_EQ(plot.x, (ChartRange {t0 - 300, t0}));
    // One line per segment, not per series: B has a gap and gives two lines of the same colour.
    ASSERT_EQ(plot.lines.size(), 3u);
    EXPECT_EQ(plot.lines[0].segment, "k1#0");
    EXPECT_EQ(plot.lines[0].points.size(), 2u);
    EXPECT_EQ(plot.lines[1].segment, "k1#1");
    EXPECT_EQ(plot.lines[0].tint, Tint::green);
    EXPECT_EQ(plot.lines[1].tint, Tint::green);
    EXPECT_EQ(plot.lines[2].tint, Tint::orange);
    // The legend is built from the configuration, so C is listed although it has no points.
    EXPECT_EQ(plot.legend, (std::vector<ChartLegendEntry> {{"C", Tint::blue}, {"B", Tint::green}, {"A", Tint::orange}}));

    const struct
    {
        const char* name;
        SeriesChartConfig config;
        std::vector<ChartLegendEntry> legend;
    } legends[] = {
        {"one series, no legend", config({"B"}), {}},
        {"two of one name share an entry", config({"B", "B"}), {{"B", Tint::blue}}},
        {"past five the colours cycle", config({"1", "2", "3", "4", "5", "6"}),
         {{"1", Tint::blue}, {"2", Tint::green}, {"3", Tint::orange}, {"4", Tint::purple}, {"5", Tint::red},
          {"6", Tint::blue}}},
        {"a tint colours every series", config({"A", "B"}, Tint::orange), {{"A", Tint::orange}, {"B", Tint::orange}}},
    };
    for (const auto& c : legends) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chartPlot(snapshot, c.config).legend, c.legend);
    }
    EXPECT_TRUE(chartPlot(ChartSnapshot {}, config({"A", "B"})).empty);
}

TEST(SeriesChartDataTest, NamedMarksReplaceTheRoundTicks)
{
    SeriesChartConfig config;
    config.series = {{"sys.thermal", "Thermal pressure", {}}};
    config.scaling = ChartScaling::fromZero(3);
    ChartSnapshot snapshot;
    snapshot.date = wallTimeFromEpochSeconds(t0);
    snapshot.points = {{"Thermal pressure", "sys.thermal#0", t0 - 10, 0}, {"Thermal pressure", "sys.thermal#0", t0, 2}};
    config.yMarks = {{0, "Nominal"}, {1.5, "Between"}, {3, "Critical"}};
    // The ticks are exactly the marks' values. The highest value is 2, but the minimum of 3 keeps
    // the top mark inside the range.
    EXPECT_EQ(chartPlot(snapshot, config).yTicks, (std::vector<double> {0, 1.5, 3}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
