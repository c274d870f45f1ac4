/*
 * Checks the edits of a percent curve and the toolbar model built from it. Points are addressed by
 * id, because their stored order may differ from their order by temperature: bounds and toolbar
 * positions follow temperature, while the selection after a removal follows storage. Writes go
 * through the neighbour bounds, which keep a point between the ones beside it. The point count,
 * from 2 to 32, decides whether adding and removing are offered.
 */
#include "ui/editors/PercentCurveOps.h"

#include <limits>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Keeps the points in the order given, unsorted, and gives each a new id, so tests can tell stored
// order from sorted order.
SensorCurve curveOf(std::initializer_list<std::pair<double, double>> points)
{
    SensorCurve curve;
    curve.name = "CPU";
    curve.sensorID = "cpu.max";
    for (const auto& [temp, percent] : points)
        curve.points.push_back({Uuid::random(), temp, percent});
    return curve;
}

// Drops the ids, which are random, so that a result can be compared with plain number pairs in
// stored order.
std::vector<std::pair<double, double>> values(const SensorCurve& curve)
{
    std::vector<std::pair<double, double>> result;
    for (const auto& point : curve.points)
        result.emplace_back(point.temp, point.percent);
    return result;
}

using Bounds = PercentCurveOps::Bounds;

TEST(PercentCurveOpsTest, BoundsFollowTheSortedNeighbours)
{
    // Stored out of order: neighbours are those by temperature.
    const SensorCurve curve = curveOf({{50, 40}, {70, 100}, {30, 0}});
    // Temperature stays one degree away from each neighbour, so 30 and 70 allow 31 to 69. Percent
    // may equal a neighbour's, hence 0 to 100 here. An end point takes the chart's own limit on
    // its open side, 20 or 110 °C and 0 or 100%, and an unknown id gets all four of them.
    EXPECT_EQ(PercentCurveOps::neighborBounds(curve, curve.points[0].id), (Bounds{31, 69, 0, 100}));
    EXPECT_EQ(PercentCurveOps::neighborBounds(curve, curve.points[2].id), (Bounds{20, 49, 0, 40}));
    EXPECT_EQ(PercentCurveOps::neighborBounds(curve, curve.points[1].id), (Bounds{51, 110, 40, 100}));
    EXPECT_EQ(PercentCurveOps::neighborBounds(curve, Uuid::random()), (Bounds{20, 110, 0, 100}));

    // Neighbours less than 2 °C apart collapse the range onto its lower end.
    const SensorCurve tight = curveOf({{40.5, 10}, {41, 20}, {41.5, 30}});
    // The lower limit is 40.5 + 1 = 41.5 and the upper 41.5 - 1 = 40.5, so they cross and the
    // upper one is raised. Percent is not affected and keeps 10 to 30.
    EXPECT_EQ(PercentCurveOps::neighborBounds(tight, tight.points[1].id), (Bounds{41.5, 41.5, 10, 30}));
}

TEST(PercentCurveOpsTest, WritesRoundThenClampToTheBounds)
{
    const struct
    {
        bool temp;
        double value;
        double stored;
    } cases[] = {
        {true, 49.5, 50},  {true, 80, 69},    {true, 10, 31}, {true, 68.6, 69},
        {false, 37.5, 38}, {false, 120, 100}, {false, -3, 0}, {false, 62.4, 62},
    };
    for (const auto& c : cases) {
        SensorCurve curve = curveOf({{30, 0}, {50, 40}, {70, 100}});
        const Uuid middle = curve.points[1].id;
        // True means that the point exists and the value is finite, not that it was stored as
        // sent: 80 returns true and stores 69.
        EXPECT_TRUE(c.temp ? PercentCurveOps::setPointTemp(curve, middle, c.value)
                           : PercentCurveOps::setPointPercent(curve, middle, c.value));
        EXPECT_EQ(c.temp ? curve.points[1].temp : curve.points[1].percent, c.stored) << c.value;
    }

    // Between neighbours at 40.5 and 41.5 every temperature stores the upper neighbour's own.
    for (double sent : {30.0, 41.0, 41.4, 90.0}) {
        // The order of the two steps shows at 41.4: rounding gives 41, which the bounds raise to
        // 41.5. Clamping first would give 41.5 and then round to 42, beyond the upper neighbour.
        SensorCurve tight = curveOf({{40.5, 10}, {41, 20}, {41.5, 30}});
        PercentCurveOps::setPointTemp(tight, tight.points[1].id, sent);
        EXPECT_EQ(tight.points[1].temp, 41.5) << sent;
    }
}

TEST(PercentCurveOpsTest, WritesIgnoreUnknownPointsAndValuesThatAreNotNumbers)
{
    SensorCurve curve = curveOf({{30, 0}, {50, 40}, {70, 100}});
    const SensorCurve before = curve;
    EXPECT_FALSE(PercentCurveOps::setPointTemp(curve, Uuid::random(), 40));
    EXPECT_FALSE(PercentCurveOps::setPointTemp(curve, curve.points[1].id, std::numeric_limits<double>::quiet_NaN()));
    // Infinity is refused outright, not clamped to 100 as the finite 120 is.
    EXPECT_FALSE(PercentCurveOps::setPointPercent(curve, curve.points[1].id, std::numeric_limits<double>::infinity()));
    // The copy shares the ids, so this one comparison shows that none of the three refused writes
    // changed a value or the order.
    EXPECT_EQ(curve, before);
}

TEST(PercentCurveOpsTest, AddingFillsTheCoolestWidestGap)
{
    const struct
    {
        std::initializer_list<std::pair<double, double>> points;
        // Halfway between the gap's ends on both axes, with the temperature in whole degrees: 40
        // and 60 give 50, 10% and 30% give 20%. In the last row 40.5 rounds up to 41.
        std::pair<double, double> added;
        std::vector<std::pair<double, double>> after;
    } cases[] = {
        // Equal gaps: the coolest wins.
        {{{40, 10}, {60, 30}, {80, 90}}, {50, 20}, {{40, 10}, {50, 20}, {60, 30}, {80, 90}}},
        {{{45, 0}, {85, 100}}, {65, 50}, {{45, 0}, {65, 50}, {85, 100}}},
        // The midpoint (41 °C, 25 %) lands on the 41 °C point: sanitising orders equal temperatures
        // by percent, so the new point stays at 41 °C and the old one moves 0.5 °C up.
        {{{40, 0}, {41, 50}, {42, 60}}, {41, 25}, {{40, 0}, {41, 25}, {41.5, 50}, {42, 60}}},
    };
    for (const auto& c : cases) {
        SensorCurve curve = curveOf(c.points);
        const std::optional<Uuid> added = PercentCurveOps::addPointInLargestGap(curve);
        ASSERT_TRUE(added);
        EXPECT_EQ(values(curve), c.after);
        // Looked up by the returned id, not by position, since the insertion sorts the points. In
        // the last row both the new and the old point start at 41 °C, and only the id tells them
        // apart.
        const auto point =
            std::find_if(curve.points.begin(), curve.points.end(), [&](const auto& p) { return p.id == *added; });
        ASSERT_NE(point, curve.points.end());
        EXPECT_EQ(std::make_pair(point->temp, point->percent), c.added);
    }
    // A single point leaves no gap to fill, so the result is empty and the curve stays as it was.
    SensorCurve single = curveOf({{40, 10}});
    EXPECT_FALSE(PercentCurveOps::addPointInLargestGap(single));
    EXPECT_EQ(single.points.size(), 1u);
}

TEST(PercentCurveOpsTest, RemovingKeepsTwoPointsAndSelectsTheFirstStored)
{
    SensorCurve curve = curveOf({{50, 40}, {30, 0}, {70, 100}});
    std::optional<Uuid> selected = curve.points[2].id;
    PercentCurveOps::removeSelectedPoint(curve, selected);
    EXPECT_EQ(values(curve), (std::vector<std::pair<double, double>>{{50, 40}, {30, 0}}));
    EXPECT_EQ(selected, curve.points[0].id) << "the first stored, not the coolest";

    // The selection now names a point of this curve, so only the count of two prevents the
    // removal.
    PercentCurveOps::removeSelectedPoint(curve, selected);
    EXPECT_EQ(curve.points.size(), 2u) << "never below two";

    // A selection from another curve removes nothing but moves the selection here.
    SensorCurve three = curveOf({{30, 0}, {50, 40}, {70, 100}});
    std::optional<Uuid> elsewhere = Uuid::random();
    PercentCurveOps::removeSelectedPoint(three, elsewhere);
    EXPECT_EQ(three.points.size(), 3u);
    EXPECT_EQ(elsewhere, three.points[0].id);

    // Unlike the id from another curve, an empty selection is left empty; no point is chosen in
    // its place.
    std::optional<Uuid> none;
    PercentCurveOps::removeSelectedPoint(three, none);
    EXPECT_EQ(three.points.size(), 3u);
    EXPECT_FALSE(none);
}

TEST(PercentCurveOpsTest, ToolbarShowsTheSelectionInSortedOrder)
{
    // Sorted, these are 45, 65 and 85, so stored index 1 is Pt 1 and stored index 0 is Pt 2. The
    // expected ids below depend on this mix.
    const SensorCurve curve = curveOf({{65, 40}, {45, 0}, {85, 100}});

    PointsToolbarModel none = pointsToolbarModel(curve, std::nullopt, TemperatureUnit::celsius);
    EXPECT_FALSE(none.hasSelection);
    EXPECT_EQ(none.addHint, "or click chart to add (3/32).");
    EXPECT_EQ(none.firstPointID, curve.points[1].id) << "Select Point 1 takes the coolest";
    EXPECT_FALSE(none.removeEnabled);
    // A selection of another curve shows the no-selection group, yet remove stays enabled.
    EXPECT_TRUE(pointsToolbarModel(curve, Uuid::random(), TemperatureUnit::celsius).removeEnabled);

    PointsToolbarModel first = pointsToolbarModel(curve, curve.points[0].id, TemperatureUnit::fahrenheit);
    EXPECT_TRUE(first.hasSelection);
    EXPECT_EQ(first.positionText, "Pt 2/3");
    EXPECT_EQ(first.previousPointID, curve.points[1].id);
    EXPECT_EQ(first.nextPointID, curve.points[2].id);
    EXPECT_EQ(first.tempTitle, "149°F");
    EXPECT_EQ(first.percentTitle, "40%");
    // The bounds remain in Celsius, 45 + 1 to 85 - 1, although the titles beside them are in °F.
    EXPECT_EQ(first.bounds, (Bounds{46, 84, 0, 100}));

    // One stepper click (1 °C in storage whatever is shown).
    SensorCurve stepped = curve;
    PercentCurveOps::setPointTemp(stepped, curve.points[0].id, first.temp + 1);
    // 66 °C is 150.8 °F, so one click moves the title by two, from 149 to 151.
    EXPECT_EQ(pointsToolbarModel(stepped, curve.points[0].id, TemperatureUnit::fahrenheit).tempTitle, "151°F");

    const PointsToolbarModel coolest = pointsToolbarModel(curve, curve.points[1].id, TemperatureUnit::celsius);
    // The coolest point has nothing before it; stepping back does not wrap round to the hottest.
    EXPECT_FALSE(coolest.previousPointID);
    EXPECT_EQ(coolest.positionText, "Pt 1/3");
}

TEST(PercentCurveOpsTest, ToolbarButtonsFollowThePointCount)
{
    const struct
    {
        std::size_t points;
        bool add;
        bool remove;
    } cases[] = {{2, true, false}, {3, true, true}, {31, true, true}, {32, false, true}};
    // A point of the curve is selected in every row, so the count alone decides: adding stops at
    // 32 and removing starts at 3.
    for (const auto& c : cases) {
        SensorCurve curve;
        for (std::size_t i = 0; i < c.points; ++i)
            curve.points.push_back({Uuid::random(), 20.0 + static_cast<double>(i), 0});
        const PointsToolbarModel model = pointsToolbarModel(curve, curve.points[0].id, TemperatureUnit::celsius);
        EXPECT_EQ(model.addEnabled, c.add) << c.points;
        EXPECT_EQ(model.removeEnabled, c.remove) << c.points;
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
