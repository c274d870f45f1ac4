/*
 * Checks the fan curve functions: templates that build four points for a fan's rpm range, the
 * lookup of a speed for a temperature, and the decision to leave the fan to the system below the
 * curve. That last decision gets its previous answer from the caller as an argument.
 */
#include "app/model/FanCurve.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Keeps the points in the order given, so tests can pass unsorted curves, and gives each one its
// own random id.
std::vector<CurvePoint> curve(std::initializer_list<std::pair<double, double>> points)
{
    std::vector<CurvePoint> result;
    for (const auto& [temp, rpm] : points)
        result.push_back(CurvePoint{Uuid::random(), temp, rpm});
    return result;
}

TEST(FanCurveTest, TemplatesScaleToTheFanRangeRoundingHalvesAway)
{
    const auto check = [](FanCurve::Template shape, double minRPM, double maxRPM, std::vector<double> temps,
                          std::vector<double> rpms) {
        const auto points = FanCurve::points(shape, minRPM, maxRPM);
        // Guards the indexing below; a failure leaves only this lambda, and the remaining
        // templates are still checked.
        ASSERT_EQ(points.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(points[i].temp, temps[i]);
            EXPECT_EQ(points[i].rpm, rpms[i]);
        }
        EXPECT_NE(points[0].id, points[1].id);
    };
    // The second speed, 2640, lies 30 % of the 4800 rpm span above the 1200 minimum.
    check(FanCurve::Template::balanced, 1200, 6000, {40, 55, 70, 85}, {1200, 2640, 4320, 6000});
    check(FanCurve::Template::quiet, 1000, 5001, {50, 65, 80, 95}, {1000, 2000, 3401, 5001});
    // 1000 + 1000 × 0.25 = 1250.5 with a 1002 maximum: the half goes up.
    check(FanCurve::Template::performance, 1000, 1002, {35, 50, 65, 75}, {1000, 1001, 1002, 1002});
    EXPECT_EQ(FanCurve::rawValue(FanCurve::Template::performance), "Performance");
}

TEST(FanCurveTest, InterpolatesAlongSortedPointsFlatBeyondTheEnds)
{
    const auto reversed = curve({{60, 3000}, {40, 1000}});
    const auto tight = curve({{50.0, 2000}, {50.0005, 4000}});
    const auto falling = curve({{40, 5000}, {80, 1000}});
    const struct
    {
        const char* name;
        // A reference, so the curves above have to outlive this table.
        const std::vector<CurvePoint>& points;
        double at;
        double expected;
    } cases[] = {
        {"middle", reversed, 50, 2000},
        {"below", reversed, 30, 1000},
        {"above", reversed, 70, 3000},
        {"at first", reversed, 40, 1000},
        {"tiny step", tight, 50.0002, 4000},
        {"falling", falling, 60, 3000},
        {"not a number", reversed, std::nan(""), 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FanCurve::rpm(c.at, c.points), c.expected);
    }
    EXPECT_EQ(FanCurve::rpm(50, {}), std::nullopt);
    for (const double at : {-50.0, 40.0, 500.0})
        EXPECT_EQ(FanCurve::rpm(at, curve({{40, 2200}})), 2200);
}

TEST(FanCurveTest, HandOffHasAThreeDegreeHysteresisBelowTheLowestPoint)
{
    // The hottest point comes first, so the lowest one must be found by temperature and not by
    // position.
    const auto points = curve({{70, 4000}, {40, 1500}});
    const struct
    {
        bool was;
        double at;
        bool expected;
    } cases[] = {
        {false, 38, false},           {false, 37, true}, {false, 20, true},
        {true, 39.9, true},           {true, 40, false}, {true, std::nan(""), true},
        {false, std::nan(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.was << " " << c.at);
        EXPECT_EQ(FanCurve::handsOff(c.at, points, c.was), c.expected);
    }
    // Without points there is no lowest temperature to compare with, so even a fan already handed
    // off is taken back.
    EXPECT_FALSE(FanCurve::handsOff(0, {}, true));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
