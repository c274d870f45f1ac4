/*
 * Runs RpmCurveModel on small hand-built curves and checks the temperatures, speeds and selection
 * an edit leaves behind. Most tests walk a table: a row becomes a model through curve(), one call
 * is made on it, and the result is compared with figures worked out in advance. Points get random
 * ids, so a test picks a point by its stored position and passes that point's id on. Calls given
 * an id that no point has are checked too, mostly against a copy of the points taken beforehand.
 */
#include "ui/editors/RpmCurveModel.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A curve on a 500…900 RPM fan; points given as (°C, RPM) in stored order.
RpmCurveModel curve(std::vector<std::pair<double, double>> points, double minRPM = 500, double maxRPM = 900)
{
    RpmCurveModel model;
    model.minRPM = minRPM;
    model.maxRPM = maxRPM;
    for (const auto& [temp, rpm] : points)
        model.points.push_back({Uuid::random(), temp, rpm});
    return model;
}

// Keeps the stored order rather than sorting, so a comparison with this list also fails when
// points have changed places.
std::vector<double> temps(const RpmCurveModel& model)
{
    std::vector<double> result;
    for (const CurvePoint& point : model.points)
        result.push_back(point.temp);
    return result;
}

TEST(RpmCurveModelTest, AddPointFillsTheLargestGapAndSnapsTheSpeed)
{
    const struct
    {
        const char* name;
        // In the first row the widest gap is 50 to 80, so the new point sits at 65; its
        // neighbours' mean speed (800 + 850) / 2 = 825 becomes 850. Speeds land on multiples of 50
        // here: 810 goes down to 800.
        std::vector<std::pair<double, double>> points;
        // The point appended; none when nothing may be added.
        std::optional<std::pair<double, double>> added;
    } cases[] = {
        {"gap 30 wins over gap 10; mean 825 rounds up", {{40, 700}, {50, 800}, {80, 850}}, {{65, 850}}},
        {"stored order does not matter", {{80, 850}, {40, 700}, {50, 800}}, {{65, 850}}},
        {"equal gaps: the lower pair", {{40, 600}, {50, 700}, {60, 800}}, {{45, 650}}},
        {"mean 810 rounds down", {{40, 800}, {50, 820}}, {{45, 800}}},
        {"gap 5: whole degree, halves up", {{40, 600}, {45, 600}}, {{43, 600}}},
        {"gap 1: tenths", {{40, 600}, {41, 600}}, {{40.5, 600}}},
        {"gap 0.1: unrounded", {{40, 600}, {40.1, 600}}, {{40.05, 600}}},
        {"speed not clamped to the fan", {{40, 950}, {60, 1000}}, {{50, 1000}}},
        {"all at one temperature", {{50, 600}, {50, 700}, {50, 800}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RpmCurveModel model = curve(c.points);
        // Selecting an existing point first makes both outcomes visible: a successful add moves
        // the selection to the new point, a refused one leaves it here.
        const Uuid earlier = model.points[0].id;
        model.selection = earlier;
        const std::vector<CurvePoint> before = model.points;
        model.addPoint();
        // With all points at 50 °C there is no gap to fill, so neither the points nor the
        // selection may change.
        if (!c.added) {
            EXPECT_EQ(model.points, before);
            EXPECT_EQ(model.selection, earlier);
            continue;
        }
        ASSERT_EQ(model.points.size(), before.size() + 1);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), model.points.begin())) << "appended, others untouched";
        // The temperature gets a tolerance because midpoints such as 40.05 have no exact binary
        // form; the speeds are whole numbers and are compared exactly.
        EXPECT_NEAR(model.points.back().temp, c.added->first, 1e-9);
        EXPECT_EQ(model.points.back().rpm, c.added->second);
        EXPECT_EQ(model.selection, model.points.back().id);
    }

    // One point has no gap to halve. The new one goes 10 degrees below it, and its speed is the
    // middle of the fan's range, (1200 + 5700) / 2 = 3450, not anything derived from 800.
    RpmCurveModel single = curve({{70, 800}}, 1200, 5700);
    single.addPoint();
    ASSERT_EQ(single.points.size(), 2u);
    EXPECT_EQ(single.points[1].temp, 60);
    EXPECT_EQ(single.points[1].rpm, 3450);
    EXPECT_FALSE(single.selection) << "the second point of a curve is not selected";
}

TEST(RpmCurveModelTest, LimitsTemplateAndRemoval)
{
    RpmCurveModel model =
        curve({{40, 600}, {50, 700}, {60, 800}, {70, 800}, {80, 850}, {85, 850}, {90, 900}, {95, 900}, {100, 900}});
    EXPECT_TRUE(model.canAdd()) << "9 points";
    model.addPoint();
    EXPECT_FALSE(model.canAdd()) << "10 points";
    EXPECT_EQ(model.caption(), "Drag points or click chart to add (10/10)");

    // A template replaces the points instead of adding to them, so it works on a full curve and
    // drops the selection. Its second speed is 500 + 0.3 × 400 = 620, which shows that template
    // speeds are not brought to multiples of 50.
    model.applyTemplate(FanCurve::Template::balanced);
    EXPECT_EQ(temps(model), (std::vector<double>{40, 55, 70, 85}));
    EXPECT_EQ(model.points[1].rpm, 620) << "30 % of the 500…900 range";
    EXPECT_FALSE(model.selection);

    RpmCurveModel three = curve({{40, 600}, {50, 700}, {60, 800}});
    EXPECT_FALSE(three.canRemoveSelected()) << "nothing selected";
    three.selection = three.points[1].id;
    EXPECT_TRUE(three.canRemoveSelected());
    three.removeSelected();
    EXPECT_EQ(temps(three), (std::vector<double>{40, 60}));
    EXPECT_FALSE(three.selection);
    // Two points are left, so the removal is refused and the selection must survive the attempt.
    three.selection = three.points[0].id;
    three.removeSelected();
    EXPECT_EQ(three.points.size(), 2u) << "never below two points";
    EXPECT_EQ(three.selection, three.points[0].id);

    RpmCurveModel rows = curve({{40, 600}, {50, 700}, {60, 800}, {70, 900}});
    // The selection is an id, not a position: once the first row is gone, the same point is found
    // at index 2 instead of 3.
    rows.selection = rows.points[3].id;
    rows.removePoint(rows.points[0].id);
    EXPECT_EQ(rows.selection, rows.points[2].id) << "another row's removal keeps the selection";
    rows.removePoint(rows.points[2].id);
    EXPECT_FALSE(rows.selection);
    EXPECT_EQ(temps(rows), (std::vector<double>{50, 60}));
    // The lower limit of two points holds for removal by id as well as for removal of the
    // selection.
    rows.removePoint(rows.points[0].id);
    EXPECT_EQ(rows.points.size(), 2u);
}

TEST(RpmCurveModelTest, ValidTempBoundsKeepAPointClearOfItsNeighbours)
{
    const struct
    {
        const char* name;
        std::vector<double> temps;
        std::size_t point;
        // Normally a point stays 1 degree from its neighbours: between 40 and 60 it may go from 41
        // to 59. If it already sits closer than that to one of them, the margin is 0.1 on both
        // sides, so 40.5 between 40 and 60 gets 40.1 to 59.9. The ends of the domain, 20 and 110,
        // limit the rest. Between 40 and 40.1 the lower bound would pass the upper one, and there
        // is no range.
        std::optional<ChartRange> bounds;
    } cases[] = {
        {"middle", {40, 50, 60}, 1, ChartRange{41, 59}},
        {"first: domain below", {30, 40}, 0, ChartRange{20, 39}},
        {"last: domain above", {90, 100}, 1, ChartRange{91, 110}},
        {"neighbours less than 2 apart", {40, 40.5, 41}, 1, ChartRange{40.1, 40.9}},
        {"neighbours 1.5 apart", {40, 40.7, 41.5}, 1, ChartRange{40.1, 41.4}},
        {"within 1 of the previous", {40, 40.5, 60}, 1, ChartRange{40.1, 59.9}},
        {"within 1 of the next", {40, 59, 59.5}, 1, ChartRange{40.1, 59.4}},
        {"last within 1 of the previous", {90, 90.5}, 1, ChartRange{90.1, 110}},
        {"squeezed", {40, 40.05, 40.1}, 1, std::nullopt},
        {"stored out of order", {60, 40, 50}, 2, ChartRange{41, 59}},
        {"neighbour beyond the domain", {15, 21}, 1, ChartRange{20, 110}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> points;
        for (double t : c.temps)
            points.push_back({t, 700});
        const RpmCurveModel model = curve(points);
        const std::optional<ChartRange> bounds = model.validTempBounds(model.points[c.point].id);
        // Stops the row on a mismatch, because the comparisons below read both optionals.
        ASSERT_EQ(bounds.has_value(), c.bounds.has_value());
        if (bounds) {
            EXPECT_NEAR(bounds->lo, c.bounds->lo, 1e-9);
            EXPECT_NEAR(bounds->hi, c.bounds->hi, 1e-9);
        }
    }
    EXPECT_FALSE(curve({{40, 600}, {60, 700}}).validTempBounds(Uuid::random()));
}

TEST(RpmCurveModelTest, MoveRoundsToTheRangeAndAlwaysWritesTheSpeed)
{
    const struct
    {
        const char* name;
        std::vector<double> temps;
        double to;
        // The target is held inside the range and rounded: 63.4 ends at 59, 47.5 at 48. The range
        // 40.1 to 40.9 is too narrow for whole degrees, so 40.73 becomes 40.7, while 40.1 to 41.4
        // still takes whole degrees and 41.23 becomes 41.
        double stored;
    } cases[] = {
        {"past the neighbour", {40, 50, 60}, 63.4, 59},
        {"whole degrees, halves up", {40, 50, 60}, 47.5, 48},
        {"narrow range: tenths", {40, 40.5, 41}, 40.73, 40.7},
        {"range 1.3 wide: whole degrees", {40, 40.7, 41.5}, 41.23, 41},
        {"squeezed: temperature kept", {40, 40.05, 40.1}, 45, 40.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> points;
        for (double t : c.temps)
            points.push_back({t, 700});
        RpmCurveModel model = curve(points);
        model.move(model.points[1].id, c.to, 850);
        EXPECT_NEAR(model.points[1].temp, c.stored, 1e-9);
        // Points start at 700, so 850 proves the speed was written even in the squeezed row, where
        // the temperature could not move.
        EXPECT_EQ(model.points[1].rpm, 850);
    }
    RpmCurveModel model = curve({{40, 600}, {60, 700}});
    const std::vector<CurvePoint> before = model.points;
    model.move(Uuid::random(), 50, 800);
    EXPECT_EQ(model.points, before);
}

TEST(RpmCurveModelTest, TypedValuesAreConvertedAndClampedNotRounded)
{
    struct Case
    {
        const char* name;
        std::vector<double> temps;
        std::size_t point;
        TemperatureUnit unit;
        double typed;
        double stored;
    };
    const auto f = TemperatureUnit::fahrenheit;
    const auto c = TemperatureUnit::celsius;
    const Case cases[] = {
        {"kept unrounded", {40, 50, 60}, 1, c, 45.67, 45.67},
        {"above the range", {40, 50, 60}, 1, c, 70, 59},
        {"below the range", {40, 50, 60}, 1, c, 10, 41},
        {"last point: the domain's end", {90, 100}, 1, c, 150, 110},
        {"Fahrenheit converted first", {40, 50, 60}, 1, f, 131, 55},
        {"Fahrenheit clamped in °C", {40, 50, 60}, 1, f, 212, 59},
        {"squeezed: ignored", {40, 40.05, 40.1}, 1, c, 45, 40.05},
        {"not a number", {40, 50, 60}, 1, c, nan, 50},
        {"infinite", {40, 50, 60}, 1, c, inf, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::pair<double, double>> points;
        for (double t : k.temps)
            points.push_back({t, 700});
        RpmCurveModel model = curve(points);
        // The unit applies to the typed figure; the stored one stays in °C. 131 °F is (131 − 32) ×
        // 5 / 9 = 55 °C and fits the range, whereas clamping before converting would have cut it
        // to 59 first.
        model.unit = k.unit;
        model.tempWrite(model.points[k.point].id, k.typed);
        EXPECT_NEAR(model.points[k.point].temp, k.stored, 1e-9);
    }

    RpmCurveModel model = curve({{40, 600}, {50, 700}});
    model.unit = f;
    EXPECT_EQ(model.tempRead(model.points[1].id), 122);
    EXPECT_EQ(model.tempRead(Uuid::random()), 0);
    const Uuid id = model.points[0].id;
    // These writes go to one point in turn, so their order matters. After 950 is cut to 900, NaN
    // and minus infinity must leave 900 in place; clamping minus infinity would have given 500.
    for (const auto& [typed, stored] : std::vector<std::pair<double, double>>{
             {733, 733}, {333, 500}, {950, 900}, {nan, 900}, {-inf, 900}, {512.5, 512.5}}) {
        model.rpmWrite(id, typed);
        EXPECT_EQ(model.rpmRead(id), stored) << typed;
    }
    const std::vector<CurvePoint> before = model.points;
    model.rpmWrite(Uuid::random(), 800);
    model.tempWrite(Uuid::random(), 45);
    EXPECT_EQ(model.points, before) << "a point that is gone takes nothing";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
