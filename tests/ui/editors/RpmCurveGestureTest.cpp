/*
 * Feeds press, move and release positions straight into the curve gesture and checks how the
 * model's points and selection change, with no widget involved. Calls follow one pattern: change
 * with the press place and the current place, repeated for moves, then end. A press near a point
 * takes hold of it, while a press elsewhere clears the selection and adds a point only if it ends
 * as a click. The Chart helper owns the model and the gesture and maps values to pixels with the
 * same scales the chart draws with.
 */
#include "ui/editors/RpmCurveGesture.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ui/editors/RpmCurveChartModel.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A chart's plot area as the widget lays it out: some way in from the widget's corner.
constexpr ChartRect plotArea{38, 16, 400, 150};

struct Chart
{
    RpmCurveModel model;
    RpmCurveGesture gesture;

    Chart(std::vector<std::pair<double, double>> points, double minRPM = 500, double maxRPM = 900)
    {
        model.minRPM = minRPM;
        model.maxRPM = maxRPM;
        for (const auto& [temp, rpm] : points)
            model.points.push_back({Uuid::random(), temp, rpm});
    }

    // Built afresh from the model, so it follows a change of unit or fan. Point edits leave it
    // alone, since the scales do not depend on them.
    ChartMapping mapping() const
    {
        const RpmCurveChartModel chart = rpmCurveChart(model, std::nullopt, false);
        return ChartMapping(chart.x, chart.y, plotArea);
    }
    // Where a value (°C, RPM) is drawn.
    ChartPoint at(double celsius, double rpm) const { return mapping().toPixel({model.shown(celsius), rpm}); }

    // Press at `from`, move through `path`, release at the last place.
    void drag(ChartPoint from, std::vector<ChartPoint> path = {})
    {
        const std::optional<ChartMapping> plot = mapping();
        // The same place twice is the press itself; it selects before any travel has been made.
        gesture.change(model, plot, from, from);
        for (ChartPoint to : path)
            gesture.change(model, plot, from, to);
        gesture.end(model, plot, from, path.empty() ? from : path.back());
        // The gesture must be idle again after end, or the next press would carry on with the old
        // drag.
        EXPECT_FALSE(gesture.started());
        EXPECT_FALSE(gesture.dragging());
    }
};

// Works in pixels, where y grows downwards, so a negative dy means a higher speed.
ChartPoint offset(ChartPoint p, double dx, double dy)
{
    return {p.x + dx, p.y + dy};
}

TEST(RpmCurveGestureTest, APressSelectsAndADragOfTwoPointsMovesInFiftyRpmSteps)
{
    Chart chart({{40, 600}, {50, 700}, {60, 800}});
    const Uuid middle = chart.model.points[1].id;
    const ChartPoint press = chart.at(50, 700);
    const std::optional<ChartMapping> plot = chart.mapping();

    chart.gesture.change(chart.model, plot, press, press);
    EXPECT_TRUE(chart.gesture.started());
    EXPECT_EQ(chart.gesture.dragging(), middle);
    EXPECT_EQ(chart.model.selection, middle);
    // A copy, so that it keeps the old values while the gesture edits the model in place.
    const std::vector<CurvePoint> before = chart.model.points;
    chart.gesture.change(chart.model, plot, press, offset(press, 0, -1.9));
    EXPECT_EQ(chart.model.points, before) << "under 2 pt of travel nothing moves";

    // 150 px for 440 RPM: 2 pt up is 5.9 RPM, snapped back to 700; 10 pt up is 29 RPM, snapped to 750.
    chart.gesture.change(chart.model, plot, press, offset(press, 0, -2));
    EXPECT_EQ(chart.model.points[1].rpm, 700);
    EXPECT_EQ(chart.model.points[1].temp, 50);
    chart.gesture.change(chart.model, plot, press, offset(press, 0, -10));
    EXPECT_EQ(chart.model.points[1].rpm, 750);
    chart.gesture.change(chart.model, plot, press, chart.at(53.4, 861));
    // Temperatures land on whole degrees and speeds on steps of 50: 53.4 gives 53 and 861 gives
    // 850.
    EXPECT_EQ(chart.model.points[1].temp, 53);
    EXPECT_EQ(chart.model.points[1].rpm, 850);
    chart.gesture.change(chart.model, plot, press, chart.at(90, 2000));
    EXPECT_EQ(chart.model.points[1].temp, 59) << "stops 1 °C before the next point";
    EXPECT_EQ(chart.model.points[1].rpm, 900) << "clamped to the fan";
    chart.gesture.end(chart.model, plot, press, chart.at(90, 2000));
    EXPECT_EQ(chart.model.points.size(), 3u);
    EXPECT_EQ(chart.model.selection, middle);

    // From empty space such a short travel would count as a click and add a point. Starting on a
    // point, it must not.
    Chart still({{40, 600}, {50, 700}, {60, 800}});
    still.drag(still.at(50, 700), {offset(still.at(50, 700), 1, 0)});
    EXPECT_EQ(still.model.points[1].temp, 50) << "1 pt of travel and release: selected only";
    EXPECT_EQ(still.model.selection, still.model.points[1].id);
    EXPECT_EQ(still.model.points.size(), 3u);
}

TEST(RpmCurveGestureTest, PointerValuesAreConvertedClampedAndSnapped)
{
    Chart fahrenheit({{40, 600}, {50, 700}, {80, 800}});
    fahrenheit.model.unit = TemperatureUnit::fahrenheit;
    const ChartMapping mapping = fahrenheit.mapping();
    EXPECT_EQ(mapping.xDomain(), (ChartRange{68, 230}));
    EXPECT_EQ(fahrenheit.at(50, 700).x, mapping.pixelX(122));
    fahrenheit.drag(fahrenheit.at(50, 700), {mapping.toPixel({150, 700})});
    // Rounding happens in Celsius after the conversion, so the stored value is a whole 66 °C, not
    // a whole degree Fahrenheit.
    EXPECT_EQ(fahrenheit.model.points[1].temp, 66) << "150 °F is 65.56 °C";

    const RpmCurveGesture::CurveValue at150 =
        RpmCurveGesture::curveValue(fahrenheit.model, mapping, mapping.toPixel({150, 700}));
    // curveValue itself does not round the temperature; that is done when a point is moved or
    // added.
    EXPECT_NEAR(at150.temp, 65.556, 0.001);

    Chart oddRange({{40, 600}, {60, 800}}, 520, 880);
    const ChartMapping odd = oddRange.mapping();
    const ChartRect plot = odd.plot();
    const struct
    {
        ChartPoint pixel;
        RpmCurveGesture::CurveValue value;
    } cases[] = {
        {{plot.left, plot.top + plot.height}, {20, 500}},           // bottom: 520 snaps to 500
        {{plot.left + plot.width + 30, plot.top - 40}, {110, 900}}, // beyond the plot: 880 snaps up
        {odd.toPixel({47.6, 830}), {47.6, 850}},                    // 830 snaps to 850
        {odd.toPixel({47.6, 824}), {47.6, 800}},
    };
    for (const auto& c : cases) {
        const RpmCurveGesture::CurveValue value = RpmCurveGesture::curveValue(oddRange.model, odd, c.pixel);
        EXPECT_NEAR(value.temp, c.value.temp, 1e-9) << c.pixel.x << "," << c.pixel.y;
        EXPECT_EQ(value.rpm, c.value.rpm) << c.pixel.x << "," << c.pixel.y;
    }
    oddRange.drag(oddRange.at(40, 600), {{plot.left + 100, plot.top + plot.height}});
    // Follows from snapping last: a stored speed can lie just outside the fan's range.
    EXPECT_EQ(oddRange.model.points[0].rpm, 500) << "below the fan's minimum of 520";
}

TEST(RpmCurveGestureTest, ThePressTakesTheNearestPointWithinEighteenPoints)
{
    Chart chart({{40, 600}, {44, 600}, {80, 920}});
    const ChartPoint a = chart.at(40, 600);
    const ChartPoint b = chart.at(44, 600);
    const ChartMapping mapping = chart.mapping();
    // 1 °C is 4.44 px: a press 5 px from one point is 12.8 px from the other.
    ASSERT_NEAR(b.x - a.x, 17.78, 0.01);
    // Both points are within the 18 px reach here, so distance has to decide and not the stored
    // order.
    EXPECT_EQ(RpmCurveGesture::nearestPoint(chart.model, mapping, offset(a, 5, 0)), chart.model.points[0].id);
    EXPECT_EQ(RpmCurveGesture::nearestPoint(chart.model, mapping, offset(b, -5, 0)), chart.model.points[1].id);
    // 920 RPM is the plot's top edge, so 18 px below it is exactly 18 px away.
    const ChartPoint top = chart.at(80, 920);
    // Must be exact, because the next check sits right on the limit, which itself does not count
    // as a hit.
    ASSERT_EQ(top.y, plotArea.top);
    EXPECT_FALSE(RpmCurveGesture::nearestPoint(chart.model, mapping, offset(top, 0, 18)))
        << "exactly 18 pt grabs nothing";
    EXPECT_EQ(RpmCurveGesture::nearestPoint(chart.model, mapping, offset(top, 0, 17.9)), chart.model.points[2].id);

    Chart twins({{60, 700}, {60, 700}, {40, 600}});
    EXPECT_EQ(RpmCurveGesture::nearestPoint(twins.model, twins.mapping(), twins.at(60, 700)), twins.model.points[0].id)
        << "a tie goes to the earlier stored point";

    // Something has to be selected beforehand for the clearing to show.
    chart.model.selection = chart.model.points[2].id;
    // Starts 40 px from the point, outside its reach, and travels another 40 px, too far for a
    // click.
    chart.drag(offset(top, 0, 40), {offset(top, 0, 80)});
    EXPECT_FALSE(chart.model.selection) << "a press away from every point clears the selection";
    EXPECT_EQ(chart.model.points.size(), 3u) << "and a drag from there adds nothing";
}

TEST(RpmCurveGestureTest, AClickOnEmptySpaceAddsAPointWhileThereIsRoom)
{
    const std::vector<std::pair<double, double>> five{{30, 500}, {40, 600}, {60, 700}, {70, 800}, {80, 900}};
    struct Case
    {
        const char* name;
        std::size_t extraPoints;
        double travel;
        bool adds;
    };
    const Case cases[] = {
        {"a click with five points", 0, 0, true},  {"3.9 pt of travel is still a click", 0, 3.9, true},
        {"4 pt of travel is a drag", 0, 4, false}, {"ten points: no room", 5, 0, false},
        {"nine points: room for one", 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> points = five;
        for (std::size_t i = 0; i < c.extraPoints; ++i)
            points.push_back({90.0 + static_cast<double>(i), 900});
        Chart chart(points);
        chart.model.selection = chart.model.points[0].id;
        const ChartPoint press = chart.at(47.6, 830);
        chart.drag(press, {offset(press, c.travel, 0)});
        ASSERT_EQ(chart.model.points.size(), points.size() + (c.adds ? 1 : 0));
        if (!c.adds) {
            // The press has already cleared the selection, even when no point follows.
            EXPECT_FALSE(chart.model.selection);
            continue;
        }
        // New points go to the end of the list, not to their place by temperature. 3.9 px is about
        // 0.88 °C, so 47.6 and 48.48 both round to 48 and one expectation fits each adding case.
        EXPECT_EQ(chart.model.points.back().temp, 48);
        EXPECT_EQ(chart.model.points.back().rpm, 850);
        EXPECT_EQ(chart.model.selection, chart.model.points.back().id);
    }

    Chart beside({{40, 600}, {60, 700}});
    // 180 RPM above the point at 60 °C is about 61 px, beyond its reach, so this counts as empty
    // space.
    beside.drag(beside.at(60, 880));
    ASSERT_EQ(beside.model.points.size(), 3u);
    EXPECT_EQ(beside.model.points[2].temp, 60) << "a click may share a point's temperature";
    EXPECT_EQ(beside.model.points[2].rpm, 900);
}

TEST(RpmCurveGestureTest, EventsWithoutAPlotAreaAreIgnoredButTheGestureStillEnds)
{
    Chart chart({{40, 600}, {60, 700}});
    chart.model.selection = chart.model.points[0].id;
    const RpmCurveModel before = chart.model;
    // With a plot, this click on empty space would clear the selection and add a point, so an
    // unchanged model shows that both calls did nothing.
    const ChartPoint press = chart.at(50, 800);
    chart.gesture.change(chart.model, std::nullopt, press, press);
    EXPECT_FALSE(chart.gesture.started());
    chart.gesture.end(chart.model, std::nullopt, press, press);
    EXPECT_EQ(chart.model, before);

    // The plot appears mid-gesture: the point is taken where the press was.
    const ChartPoint onPoint = chart.at(40, 600);
    chart.gesture.change(chart.model, std::nullopt, onPoint, onPoint);
    // One call both takes hold and moves: the point is looked up at the press place, then carried
    // to the current place.
    chart.gesture.change(chart.model, chart.mapping(), onPoint, chart.at(45, 700));
    EXPECT_EQ(chart.gesture.dragging(), chart.model.points[0].id);
    EXPECT_EQ(chart.model.points[0].temp, 45);
    chart.gesture.end(chart.model, chart.mapping(), onPoint, chart.at(45, 700));
    EXPECT_FALSE(chart.gesture.started());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
