/*
 * Checks the functions that prepare the building blocks of the detail sheets: number texts,
 * statistics rows, info grids, segment bars, legends, core bars, sensor rows and battery badges.
 * They take plain values and return plain models, so results are compared directly without
 * widgets. Much of the attention goes to input with no usable value, such as NaN, infinities, zero
 * totals and empty series, which must lead to a dash, a zero width or a dropped row.
 */
#include "ui/detail/DetailBlocksModel.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Handed to the blocks that leave the number format to their caller. It rounds to a whole number,
// and the doubled sign prints one percent sign.
const auto percent = [](double value) { return formatted("%.0f%%", value); };

TEST(DetailBlocksModelTest, FormattedTextsIgnoreTheProcessLocale)
{
    // setlocale() returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale is changed.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // German writes a decimal comma, which would show up in the texts if formatted() followed the
    // process locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(formatted("%.1f W", 12.5), "12.5 W");
    EXPECT_EQ(formatted("%.2f · %.2f", 1.5, 2.25), "1.50 · 2.25");
    std::setlocale(LC_NUMERIC, previous.c_str());
    // 1e300 has 301 digits before the point, and the percent sign makes 302, so the text must not
    // be cut to a fixed buffer size.
    EXPECT_EQ(formatted("%.0f%%", 1e300).size(), 302u) << "however long";
}

TEST(DetailBlocksModelTest, StatsRowShowsDashesForWhatIsMissing)
{
    EXPECT_EQ(statsRow({}, percent), (StatsRowModel{"—", "—", "—", "—"})) << "a key without samples";
    EXPECT_EQ(statsRow({42, 42, 42, 42}, percent), (StatsRowModel{"42%", "42%", "42%", "42%"})) << "one sample";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each figure is judged on its own: NaN and infinity become dashes while 1 and 2.4 beside them
    // are still formatted.
    EXPECT_EQ(statsRow({nan, 1, 2.4, INFINITY}, percent), (StatsRowModel{"—", "1%", "2%", "—"}))
        << "a value that is not finite is no value";
}

TEST(DetailBlocksModelTest, InfoGridDropsAbsentRowsAndEmphasisesColouredOnes)
{
    // Tints are matched by label, not by position, so "C" keeps its red although the row before it
    // is dropped.
    const InfoGridModel grid = infoGrid({{"A", "1"}, {"B", std::nullopt}, {"C", "3"}}, {{"C", Tint::red}});
    EXPECT_EQ(grid, (InfoGridModel{{"A", "1", std::nullopt}, {"C", "3", Tint::red}}));
    EXPECT_TRUE(infoGrid({{"A", std::nullopt}}).empty());
}

TEST(DetailBlocksModelTest, SegmentWidthsFillTheBarAroundOnePointGaps)
{
    // One point goes to each gap and the rest is shared in proportion. For {1, 1, 2} at 102, two
    // gaps leave 100, split into 25, 25 and 50. NaN and negative values count as 0 but keep their
    // place and their gap, so four values at 103 also share 100. A bar narrower than its gaps
    // gives zeros, never negative widths.
    const struct
    {
        std::vector<double> values;
        double width;
        std::vector<double> widths;
    } cases[] = {
        {{1, 1, 2}, 102, {25, 25, 50}}, {{0.1, 0.1, 0.2}, 102, {25, 25, 50}}, // proportional, not shares of 1
        {{0, 0, 0}, 102, {0, 0, 0}},    {{1, NAN, -3, 1}, 103, {50, 0, 0, 50}}, {{1, 1}, 0.5, {0, 0}}, {{}, 100, {}},
    };
    for (const auto& c : cases) {
        const auto widths = segmentWidths(c.values, c.width);
        // Stops here on a wrong count, as the loop below indexes both lists with the same number.
        ASSERT_EQ(widths.size(), c.widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-9) << c.width << " #" << i;
    }
}

TEST(DetailBlocksModelTest, SegmentBarLegendListsEverySegmentEvenAtZero)
{
    const SegmentBarModel bar = segmentBar({{"User", 0, {Tint::blue}}, {"Idle", 0, {Tint::secondary, 0.35}}}, percent);
    ASSERT_EQ(bar.legend.size(), 2u);
    EXPECT_EQ(bar.legend[1], (LegendItem{"Idle", "0%", {Tint::secondary, 0.35}}));
}

TEST(DetailBlocksModelTest, LegendColumnsFitAtLeast138Wide)
{
    // Two columns need 138 + 8 + 138 = 284. Less than that, zero and NaN give one column, so a
    // caller never gets 0.
    EXPECT_EQ(legendColumns(300), 2);
    EXPECT_EQ(legendColumns(140), 1);
    EXPECT_EQ(legendColumns(284), 2) << "two columns of 138 and the 8 between";
    EXPECT_EQ(legendColumns(283), 1);
    EXPECT_EQ(legendColumns(0), 1);
    EXPECT_EQ(legendColumns(NAN), 1);
}

TEST(DetailBlocksModelTest, CoreBarColoursFillsAndReadsItsLoad)
{
    // The fill is 36 times the load, held between 2 and 36: 0.51 gives 18.36, 0 still shows 2 and
    // 1.2 stops at 36. Up to and including 0.5 is purple, up to and including 0.8 orange, above
    // that red. An infinite load is red but keeps the smallest fill. The two texts differ on
    // purpose in this table: 0.426 is rounded to 43% on the bar and cut to 42% in the help.
    const struct
    {
        double load;
        double fill;
        Tint tint;
        const char* percent;
        const char* help;
    } cases[] = {
        {0, 2, Tint::purple, "0%", "Core P3: 0%"},
        {0.5, 18, Tint::purple, "50%", "Core P3: 50%"},
        {0.51, 18.36, Tint::orange, "51%", "Core P3: 51%"},
        {0.8, 28.8, Tint::orange, "80%", "Core P3: 80%"},
        {0.81, 29.16, Tint::red, "81%", "Core P3: 81%"},
        {1.2, 36, Tint::red, "120%", "Core P3: 120%"},
        {0.426, 15.336, Tint::purple, "43%", "Core P3: 42%"},
        {NAN, 2, Tint::purple, "—", "Core P3: —"},
        {INFINITY, 2, Tint::red, "—", "Core P3: —"},
        {1e30, 36, Tint::red, nullptr, "Core P3: —"}, // too large for a whole number
    };
    for (const auto& c : cases) {
        const CoreBarModel bar = coreBarModel("P3", c.load);
        EXPECT_NEAR(bar.fillHeight, c.fill, 1e-9) << c.load;
        EXPECT_EQ(bar.tint, c.tint) << c.load;
        // The 1e30 row leaves this text open and checks only the fill, tint and help.
        if (c.percent != nullptr) {
            EXPECT_EQ(bar.percent, c.percent) << c.load;
        }
        EXPECT_EQ(bar.help, c.help) << c.load;
    }
}

TEST(DetailBlocksModelTest, SensorBarRowsReadRangeValueAndBand)
{
    // The mark for a peak that isn't known. It is below any real reading, so taking the larger of
    // two values ignores it.
    const double none = -std::numeric_limits<double>::infinity();
    // After the sensor come the low, the high and the peak. The range ends at the peak when there
    // is one, 90 and not 80 for the first row, and at the high otherwise.
    const std::vector<SensorBarInput> inputs = {
        {{"a", "Alpha", SensorGroup::cpu, 71.9}, 40, 80, 90},
        {{"b", "Beta", SensorGroup::cpu, 72}, 40, 80, none},               // peak reset: the high, no marker
        {{"c", "Gamma", SensorGroup::cpu, 85}, INFINITY, -INFINITY, none}, // empty series: no range
        {{"d", "Delta", SensorGroup::cpu, NAN}, 50, 50, 50},
    };
    const SensorBarListModel list = sensorBarList(inputs, TemperatureUnit::celsius);
    EXPECT_FALSE(list.scrolls);
    ASSERT_EQ(list.rows.size(), 4u);
    EXPECT_EQ(list.rows[0].range, "40°C\u201390°C");
    EXPECT_EQ(list.rows[0].valueTint, Tint::primary);
    EXPECT_EQ(list.rows[1].range, "40°C\u201380°C");
    EXPECT_TRUE(std::isinf(list.rows[1].peak) && list.rows[1].peak < 0);
    EXPECT_EQ(list.rows[1].valueTint, Tint::orange);
    EXPECT_EQ(list.rows[2].range, std::nullopt);
    EXPECT_EQ(list.rows[2].valueTint, Tint::red);
    EXPECT_EQ(list.rows[3].valueTint, Tint::red) << "not a number reads hot";

    // 72 °C is 161.6 °F and reads as 162°F. Compared with the limits after conversion it would be
    // red, so the orange shows that the band is chosen before converting.
    const SensorBarListModel fahrenheit = sensorBarList(inputs, TemperatureUnit::fahrenheit);
    EXPECT_EQ(fahrenheit.rows[1].valueTint, Tint::orange) << "bands stay on °C";
    EXPECT_EQ(fahrenheit.rows[1].value, "162°F");

    // Eight rows fit without scrolling; the ninth turns it on.
    std::vector<SensorBarInput> eight(8, inputs[0]);
    EXPECT_FALSE(sensorBarList(eight, TemperatureUnit::celsius).scrolls);
    eight.push_back(inputs[0]);
    EXPECT_TRUE(sensorBarList(eight, TemperatureUnit::celsius).scrolls);
}

// The colours agree with the battery tile of the overview where both show the same state: green
// for charging, blue for plugged in and red for an adapter that isn't powering. Change them
// together.
TEST(DetailBlocksModelTest, FlowBadgeForEachFlow)
{
    using Flow = SystemSnapshot::BatteryFlow;
    EXPECT_EQ(flowBadge(Flow::charging), (FlowBadgeModel{"Charging", "bolt.fill", Tint::green}));
    EXPECT_EQ(flowBadge(Flow::discharging), (FlowBadgeModel{"Discharging", "arrow.down.circle.fill", Tint::orange}));
    EXPECT_EQ(flowBadge(Flow::idle), (FlowBadgeModel{"Plugged in, not charging", "powerplug.fill", Tint::blue}));
    EXPECT_EQ(flowBadge(Flow::adapterNotPowering),
              (FlowBadgeModel{"Plugged in · not powering", "exclamationmark.triangle.fill", Tint::red}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
