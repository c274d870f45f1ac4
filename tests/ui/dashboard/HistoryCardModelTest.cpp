/*
 * Checks how stored preferences select a history chart and what that chart then contains.
 * `historyMetric` and `storedRange` turn a stored value into a metric and a time range, with a
 * default for anything they can't use. `historyChartConfig` then combines metric, range and live
 * input into the series, scale and labels to draw. One input is used for all metrics, so each
 * chart has to pick out its own part of it.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ui/dashboard/HistoryCardModel.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Keeps the order of the series, so comparing keys also checks the order in which they are
// charted.
std::vector<std::string> keys(const SeriesChartConfig& config)
{
    std::vector<std::string> out;
    for (const ChartSeries& s : config.series)
        out.push_back(s.key);
    return out;
}

TEST(HistoryCardModelTest, StoredChoicesReadWithoutCorrection)
{
    // More than one stored name can mean the same metric: "Utilisation" and "Load & Power" both
    // read as load. A missing, empty or unknown name falls back to temperatures.
    const struct
    {
        std::optional<std::string> stored;
        HistoryMetric metric;
    } metrics[] = {
        {std::nullopt, HistoryMetric::temperatures}, {"Fans", HistoryMetric::fans},
        {"Utilisation", HistoryMetric::load},        {"Load & Power", HistoryMetric::load},
        {"Power", HistoryMetric::power},             {"Volts", HistoryMetric::temperatures},
        {"", HistoryMetric::temperatures},
    };
    for (const auto& c : metrics)
        EXPECT_EQ(historyMetric(c.stored), c.metric) << c.stored.value_or("(none)");

    // Whole numbers are accepted as well as floating-point ones. Zero and NaN can't serve as a
    // range and give the default of 300.
    const struct
    {
        std::optional<PreferenceValue> stored;
        double range;
    } ranges[] = {
        {std::nullopt, 300},
        {PreferenceValue {120.0}, 120},
        {PreferenceValue {std::int64_t {3600}}, 3600},
        {PreferenceValue {std::string("300")}, 300},
        {PreferenceValue {0.0}, 300},
        {PreferenceValue {std::numeric_limits<double>::quiet_NaN()}, 300},
    };
    for (const auto& c : ranges)
        EXPECT_EQ(storedRange(c.stored), c.range);
}

TEST(HistoryCardModelTest, EachMetricChartsItsSeries)
{
    HistoryInput input;
    // The order is mixed on purpose. The chart puts the CPU average before the hottest, then one
    // storage and one battery sensor, whatever the input's order. "SSD 2" and "Battery 2" are left
    // out because only the first of each group is charted.
    input.sensors = {{"smc:TB0T", "Battery", SensorGroup::battery}, {"cpu.max", "CPU Hottest", SensorGroup::cpu},
                     {"cpu.avg", "CPU Average", SensorGroup::cpu},   {"smc:TH0a", "SSD", SensorGroup::storage},
                     {"smc:TH0b", "SSD 2", SensorGroup::storage},    {"smc:TB1T", "Battery 2", SensorGroup::battery}};
    // The fan chart's scale reaches to the higher of the two maxima, 6241, so both curves fit.
    input.fans = {{0, "Left", 5779}, {1, "Right", 6241}};
    input.unit = TemperatureUnit::fahrenheit;

    const SeriesChartConfig temperatures = historyChartConfig(HistoryMetric::temperatures, 120, input);
    // No "gpu.avg" is live: no series for it; the first storage and battery sensors follow.
    EXPECT_EQ(keys(temperatures), (std::vector<std::string> {"cpu.avg", "cpu.max", "smc:TH0a", "smc:TB0T"}));
    EXPECT_EQ(temperatures.series[0].name, "CPU Average");
    EXPECT_EQ(temperatures.series[0].transform, ChartTransform::temperature(TemperatureUnit::fahrenheit));
    EXPECT_EQ(temperatures.yLabel, "°F");
    EXPECT_EQ(temperatures.scaling, ChartScaling::padded(3));
    EXPECT_EQ(temperatures.range, 120);
    EXPECT_EQ(temperatures.height, 170);
    EXPECT_FALSE(temperatures.area);

    const SeriesChartConfig fans = historyChartConfig(HistoryMetric::fans, 300, input);
    EXPECT_EQ(keys(fans), (std::vector<std::string> {"fan.0", "fan.1"}));
    EXPECT_EQ(fans.series[1].name, "Right");
    EXPECT_EQ(fans.scaling, ChartScaling::fromZero(6241));
    EXPECT_EQ(fans.yLabel, "rpm");

    // The GPU series appears only once `hasGPULoad` is set, so this check has to come before the
    // flag is changed.
    EXPECT_EQ(keys(historyChartConfig(HistoryMetric::load, 300, input)), (std::vector<std::string> {"sys.cpu"}));
    input.hasGPULoad = true;
    const SeriesChartConfig load = historyChartConfig(HistoryMetric::load, 300, input);
    EXPECT_EQ(keys(load), (std::vector<std::string> {"sys.cpu", "sys.gpu"}));
    EXPECT_EQ(load.series[1].name, "GPU Load");
    EXPECT_EQ(load.scaling, ChartScaling::fromZero(100));

    const SeriesChartConfig power = historyChartConfig(HistoryMetric::power, 300, input);
    EXPECT_EQ(keys(power), (std::vector<std::string> {"sys.power"}));
    EXPECT_TRUE(power.area);
    EXPECT_EQ(power.tint, Tint::orange);
    EXPECT_EQ(power.scaling, ChartScaling::fromZero(20));
    EXPECT_EQ(power.yLabel, "W");

    // Without fans there is no maximum to scale to, so the axis falls back to 1000 and keeps a
    // usable height.
    const SeriesChartConfig none = historyChartConfig(HistoryMetric::fans, 300, HistoryInput {});
    EXPECT_TRUE(none.series.empty());
    EXPECT_EQ(none.scaling, ChartScaling::fromZero(1000));
    EXPECT_EQ(historyChartConfig(HistoryMetric::temperatures, 300, HistoryInput {}).yLabel, "°C");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
