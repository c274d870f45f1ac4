/*
 * Checks two pure conversions from an RPM curve: into what the chart draws, and into the rows of
 * the points table. Both take points in stored order and give them back sorted by temperature, so
 * selection has to be followed by id and not by index. The chart cases cover the axis ranges, the
 * stretches before the first and after the last point, and the marker for the live reading. The
 * table cases cover rounding, clamping, list height and when removing is allowed.
 */
#include "ui/editors/RpmCurveChartModel.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ui/editors/RpmPointsTableModel.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Keeps the points in the order given, so a test can pass them unsorted, and leaves the unit and
// the selection at their defaults.
RpmCurveModel curve(std::vector<std::pair<double, double>> points, double minRPM, double maxRPM)
{
    RpmCurveModel model;
    model.minRPM = minRPM;
    model.maxRPM = maxRPM;
    for (const auto& [temp, rpm] : points)
        model.points.push_back({Uuid::random(), temp, rpm});
    return model;
}

TEST(RpmCurveChartModelTest, ScalesFollowTheFanAndTheUnit)
{
    const struct
    {
        double minRPM;
        double maxRPM;
        ChartRange y;
    } fans[] = {
        {500, 900, {480, 920}},
        {600, 600, {599.95, 601}},
        {0, 0, {0, 1}},
        {10, 3000, {0, 3149.5}},
    };
    for (const auto& f : fans) {
        // The curve is empty on purpose: the RPM axis comes from the fan alone, so moving a point
        // cannot rescale it.
        const RpmCurveChartModel chart = rpmCurveChart(curve({}, f.minRPM, f.maxRPM), std::nullopt, false);
        EXPECT_NEAR(chart.y.lo, f.y.lo, 1e-9) << f.minRPM << "…" << f.maxRPM;
        EXPECT_NEAR(chart.y.hi, f.y.hi, 1e-9) << f.minRPM << "…" << f.maxRPM;
    }

    RpmCurveModel model = curve({{80, 900}, {50, 700}}, 500, 900);
    model.unit = TemperatureUnit::fahrenheit;
    // Selects the 80 °C point, stored first but drawn second, so the selected mark below is at
    // index 1.
    model.selection = model.points[0].id;
    const RpmCurveChartModel chart = rpmCurveChart(model, std::nullopt, false);
    EXPECT_EQ(chart.x, (ChartRange{68, 230}));
    EXPECT_EQ(chart.xLabel, "°F");
    EXPECT_EQ(chart.curve, (std::vector<ChartPoint>{{122, 700}, {176, 900}})) << "sorted, in °F";
    ASSERT_EQ(chart.marks.size(), 2u);
    EXPECT_FALSE(chart.marks[0].selected);
    EXPECT_TRUE(chart.marks[1].selected);
    // The fill starts at the fan's minimum, not at the lower edge of the axis, which is 480.
    EXPECT_EQ(chart.areaBase, 500);
    // From the last point, 80 °C or 176 °F, the speed is held level to the right edge of the axis.
    EXPECT_EQ(chart.highRule, (RpmCurveChartModel::Rule{900, 176, 230}));
}

// Below the first point there is either a hand-off region or a level rule, never both. With no
// points there is neither, and no live marker.
TEST(RpmCurveChartModelTest, HandOffRegionRulesAndTheLiveMarker)
{
    using Rule = RpmCurveChartModel::Rule;
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> points;
        std::optional<double> now;
        bool systemBelow;
        TemperatureUnit unit;
        std::optional<ChartRange> handOff;
        std::optional<Rule> lowRule;
        // Text, trailing, diamond; none for no marker.
        std::optional<RpmCurveChartModel::LiveMarker> live;
    };
    const auto c = TemperatureUnit::celsius;
    const auto f = TemperatureUnit::fahrenheit;
    // Stored out of order, so that the first point, 40 °C at 1500 rpm, has to be found by
    // temperature.
    const std::vector<std::pair<double, double>> ramp{{50, 1800}, {70, 2800}, {40, 1500}};
    const Case cases[] = {
        {"hand-off below the first point", ramp, 35, true, c, ChartRange{20, 40}, std::nullopt,
         RpmCurveChartModel::LiveMarker{35, "Now 35°C → macOS", false, std::nullopt}},
        {"held at the first point's speed", ramp, 35, false, c, std::nullopt, Rule{1500, 20, 40},
         RpmCurveChartModel::LiveMarker{35, "Now 35°C → 1500 rpm", false, 1500}},
        {"on the curve", ramp, 62, true, c, ChartRange{20, 40}, std::nullopt,
         RpmCurveChartModel::LiveMarker{62, "Now 62°C → 2400 rpm", false, 2400}},
        {"fraction dropped", ramp, 62.25, false, c, std::nullopt, Rule{1500, 20, 40},
         RpmCurveChartModel::LiveMarker{62.25, "Now 62°C → 2412 rpm", false, 2412.5}},
        {"above 75 °C: trailing", ramp, 80, false, c, std::nullopt, Rule{1500, 20, 40},
         RpmCurveChartModel::LiveMarker{80, "Now 80°C → 2800 rpm", true, 2800}},
        {"exactly 75 °C: leading", ramp, 75, false, c, std::nullopt, Rule{1500, 20, 40},
         RpmCurveChartModel::LiveMarker{75, "Now 75°C → 2800 rpm", false, 2800}},
        {"trailing by °C in °F too", ramp, 80, false, f, std::nullopt, Rule{1500, 68, 104},
         RpmCurveChartModel::LiveMarker{176, "Now 176°F → 2800 rpm", true, 2800}},
        {"speed shown within the fan",
         {{40, 900}, {60, 7000}},
         70,
         false,
         c,
         std::nullopt,
         Rule{900, 20, 40},
         RpmCurveChartModel::LiveMarker{70, "Now 70°C → 5700 rpm", false, 5700}},
        {"no points: no marks", {}, 50, true, c, std::nullopt, std::nullopt, std::nullopt},
        {"no live reading", ramp, std::nullopt, false, c, std::nullopt, Rule{1500, 20, 40}, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RpmCurveModel model = curve(k.points, 1200, 5700);
        model.unit = k.unit;
        const RpmCurveChartModel chart = rpmCurveChart(model, k.now, k.systemBelow);
        EXPECT_EQ(chart.handOff, k.handOff);
        EXPECT_EQ(chart.lowRule, k.lowRule);
        EXPECT_EQ(chart.highRule.has_value(), !k.points.empty());
        // Must be fatal: past the early exit, both markers are dereferenced.
        ASSERT_EQ(chart.live.has_value(), k.live.has_value());
        if (!k.live)
            continue;
        EXPECT_NEAR(chart.live->x, k.live->x, 1e-9);
        EXPECT_EQ(chart.live->text, k.live->text);
        EXPECT_EQ(chart.live->trailing, k.live->trailing);
        EXPECT_EQ(chart.live->diamondRpm, k.live->diamondRpm);
    }
}

TEST(RpmPointsTableModelTest, RowsInTemperatureOrderWithUsableShareAndHeight)
{
    RpmCurveModel model = curve({{60, 700}, {40, 702}, {50.04, 480}}, 500, 900);
    model.points.push_back({Uuid::random(), 45.67, 920});
    model.selection = model.points[3].id;
    const RpmPointsTableModel table = rpmPointsTable(model, 28);
    ASSERT_EQ(table.rows.size(), 4u);
    const struct
    {
        double temp;
        const char* usable;
        // Usable is the share of the fan's span, limited to 0 to 100 %: (702 - 500) / 400 = 50.5 %
        // gives 51, 920 rpm gives 100 and 480 gives 0. Temperatures keep one decimal, so 45.67
        // reads 45.7.
        bool selected;
    } rows[] = {{40, "51%", false}, {45.7, "100%", true}, {50, "0%", false}, {60, "50%", false}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(table.rows[i].temp, rows[i].temp, 1e-9) << i;
        EXPECT_EQ(table.rows[i].usable, rows[i].usable) << i;
        EXPECT_EQ(table.rows[i].selected, rows[i].selected) << i;
    }
    EXPECT_EQ(table.rows[1].id, model.points[3].id) << "the appended point is listed at its temperature";
    EXPECT_EQ(table.unitLabel, "°C");
    EXPECT_TRUE(table.removeEnabled);

    const struct
    {
        std::size_t points;
        double height;
    } heights[] = {{1, 38}, {2, 68}, {3, 98}, {5, 158}, {10, 158}};
    for (const auto& h : heights) {
        RpmCurveModel sized = curve({}, 500, 900);
        for (std::size_t i = 0; i < h.points; ++i)
            sized.points.push_back({Uuid::random(), 40.0 + static_cast<double>(i), 600});
        const RpmPointsTableModel t = rpmPointsTable(sized, 28);
        EXPECT_EQ(t.listHeight, h.height) << h.points;
        // Removing is allowed only while at least two points would be left.
        EXPECT_EQ(t.removeEnabled, h.points > 2) << h.points;
    }

    // Avoids dividing by zero: 0.4 over a span of 1 is 40 %.
    EXPECT_EQ(usableShare(600.4, 600, 600), 40) << "equal ends: a span of 1";
    // NaN cannot be ordered against the limits, so it needs a defined result; infinity simply ends
    // at the upper limit.
    EXPECT_EQ(usableShare(std::nan(""), 500, 900), 0);
    EXPECT_EQ(usableShare(std::numeric_limits<double>::infinity(), 500, 900), 100);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
