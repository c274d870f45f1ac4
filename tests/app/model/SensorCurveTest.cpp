#include "app/model/SensorCurve.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/model/TargetTempConfig.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const double nan = std::nan("");
const double infinity = std::numeric_limits<double>::infinity();

using Pairs = std::vector<std::pair<double, double>>;

SensorCurve curveOf(const Pairs& points)
{
    SensorCurve curve;
    curve.name = "Chip";
    curve.sensorID = "chip.max";
    for (const auto& [temp, percent] : points)
        curve.points.push_back(PercentCurvePoint{Uuid::random(), temp, percent});
    return curve;
}

Pairs pairsOf(const SensorCurve& curve)
{
    Pairs result;
    for (const auto& point : curve.points)
        result.emplace_back(point.temp, point.percent);
    return result;
}

Pairs ramp(int count)
{
    Pairs points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(i, i);
    return points;
}

TEST(SensorCurveTest, ValidityOfStoredPoints)
{
    const struct
    {
        const char* name;
        Pairs points;
        bool valid;
    } cases[] = {
        {"two points", {{45, 0}, {85, 100}}, true},
        {"flat percent", {{45, 30}, {85, 30}}, true},
        {"one point", {{45, 0}}, false},
        {"32 points", ramp(32), true},
        {"33 points", ramp(33), false},
        {"equal temperatures", {{45, 0}, {45, 10}}, false},
        {"falling percent", {{45, 50}, {85, 40}}, false},
        {"out of order", {{85, 100}, {45, 0}}, false},
        {"above 125", {{45, 0}, {125.5, 100}}, false},
        {"percent above 100", {{45, 0}, {85, 100.5}}, false},
        {"not a number", {{45, 0}, {nan, 100}}, false},
        {"first temperature not a number", {{nan, 0}, {45, 10}}, false},
        {"first percent not a number", {{45, nan}, {85, 100}}, false},
        {"infinite temperature", {{45, 0}, {infinity, 100}}, false},
        {"minus infinite first temperature", {{-infinity, 0}, {45, 10}}, false},
        {"infinite percent", {{45, 0}, {85, infinity}}, false},
        {"bounds", {{0, 0}, {125, 100}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(curveOf(c.points).isValid(), c.valid);
    }
}

TEST(SensorCurveTest, SanitizingRepairsPointsInOrder)
{
    const struct
    {
        const char* name;
        Pairs points;
        Pairs expected;
    } cases[] = {
        {"sort, carry percent, separate", {{50, 40}, {50, 20}, {60, 10}}, {{50, 20}, {50.5, 40}, {60, 40}}},
        {"all at the top", {{125, 10}, {125, 20}, {125, 30}}, {{124, 10}, {124.5, 20}, {125, 30}}},
        {"below zero", {{-5, 0}, {-3, 10}}, {{0, 0}, {0.5, 10}}},
        {"one finite point", {{40, 10}, {nan, 20}}, {{40, 10}}},
        {"infinite percent dropped", {{40, 10}, {50, infinity}, {60, 30}}, {{40, 10}, {60, 30}}},
        {"clamped percent", {{40, -10}, {60, 150}}, {{40, 0}, {60, 100}}},
        {"nothing", {}, {}},
        {"crowded top collapses",
         {{124.8, 0}, {124.9, 1}, {125, 2}, {125, 3}},
         {{123.5, 0}, {124, 1}, {124.5, 2}, {125, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairsOf(curveOf(c.points).sanitized()), c.expected);
    }
}

TEST(SensorCurveTest, SanitizingCapsBeforeSortingAndKeepsIdentities)
{
    Pairs points = ramp(33);
    points.front() = {100, 100}; // stored first, so it survives the cap
    points.back() = {0.5, 0};    // stored 33rd, so it is dropped even though it is the coolest
    const SensorCurve curve = curveOf(points);
    const SensorCurve repaired = curve.sanitized();
    ASSERT_EQ(repaired.points.size(), 32u);
    EXPECT_EQ(repaired.points.back().id, curve.points.front().id);
    EXPECT_EQ(repaired.points.front().temp, 1);
    EXPECT_EQ(repaired.id, curve.id);
    EXPECT_EQ(repaired.name, curve.name);
    EXPECT_TRUE(repaired.isValid());
}

TEST(SensorCurveTest, PercentInterpolatesStoredPointsOnly)
{
    const SensorCurve curve = curveOf({{45, 0}, {85, 100}});
    const struct
    {
        double at;
        std::optional<double> expected;
    } cases[] = {
        {65, 50},
        {30, 0},
        {95, 100},
        {45, 0},
        {85, 100},
        {nan, std::nullopt},
        {infinity, std::nullopt},
        {-infinity, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(curve.percent(c.at), c.expected);
    }
    EXPECT_EQ(curveOf({{50, 20}, {50.0008, 80}, {60, 90}}).percent(50.0004), 80); // no division by the tiny span
    EXPECT_EQ(curveOf({{85, 100}, {45, 0}}).percent(65), std::nullopt);           // not sanitised here
}

TEST(SensorCurveTest, TargetDemandIsFiftyAtTheSetPointAndSafeWhenUnusable)
{
    const struct
    {
        double target;
        double band;
        double at;
        double expected;
    } cases[] = {
        {70, 10, 70, 50},   {70, 10, 65, 0},         {70, 10, 75, 100}, {70, 10, 72, 70},   {70, 10, 20, 0},
        {70, 0.5, 70, 100}, {130, 10, 70, 100},      {-1, 10, 70, 100}, {70, 10, nan, 100}, {70, nan, 70, 100},
        {nan, 10, 70, 100}, {70, infinity, 70, 100}, {0, 1, 0, 50},     {125, 1, 125, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.band << " " << c.at);
        EXPECT_DOUBLE_EQ((TargetTempConfig{true, "cpu.avg", c.target, c.band}.demand(c.at)), c.expected);
    }
}

TEST(SensorCurveTest, JsonKeepsAnAbsentFilterAbsentAndRefusesUnknownOnes)
{
    SensorCurve curve = curveOf({{45, 0}, {85, 100}});
    curve.optionalOnHardware = true;
    const auto plain = json::encodeJson(curve);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->contains("chipFilter"));
    EXPECT_EQ(json::decodeJson<SensorCurve>(*plain), curve);

    curve.chipFilter = ChipSensorFilter::cpuOnly;
    const auto filtered = json::encodeJson(curve);
    EXPECT_EQ((*filtered)["chipFilter"], "CPU only");
    EXPECT_EQ(json::decodeJson<SensorCurve>(*filtered), curve);

    json::Json unknown = *filtered;
    unknown["chipFilter"] = "CPU";
    EXPECT_FALSE(json::decodeJson<SensorCurve>(unknown));
    json::Json missing = *plain;
    missing.erase("optionalOnHardware");
    EXPECT_FALSE(json::decodeJson<SensorCurve>(missing));

    const TargetTempConfig target{true, "cpu.avg", 70, 10};
    EXPECT_EQ(json::decode<TargetTempConfig>(*json::encode(target)), target);
    EXPECT_FALSE(json::decode<TargetTempConfig>(R"({"enabled":true,"sensorID":"cpu.avg","targetTemp":70})"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
