#include "app/model/FanMode.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const Uuid pointID = Uuid::fromLiteral("6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B");

TEST(FanModeTest, EveryCaseSurvivesARoundTrip)
{
    CoolingProfile profile = CoolingProfile::balanced();
    profile.targetTemp = TargetTempConfig{true, "cpu.avg", 70, 10};
    profile.curves[0].chipFilter = ChipSensorFilter::gpuOnly;
    const FanMode modes[] = {
        FanMode{},
        FanMode::Constant{2450.5},
        FanMode::Sensor{"smc:Tp01", 45, 85},
        FanMode::Curve{"cpu.max", {{pointID, 40, 1200}, {Uuid::random(), 80, 6000}}, std::nullopt},
        FanMode::Curve{"cpu.max", {}, false},
        FanMode::Curve{"cpu.max", {}, true},
        FanMode::Profile{profile},
        FanMode::Profile{CoolingProfile::quiet()},
    };
    for (const auto& mode : modes) {
        const auto text = json::encode(mode);
        ASSERT_TRUE(text);
        SCOPED_TRACE(*text);
        EXPECT_EQ(json::decode<FanMode>(*text), mode);
    }
}

TEST(FanModeTest, WrittenFormUsesCaseAndFieldNames)
{
    EXPECT_EQ(*json::encode(FanMode{}), R"({"auto":{}})");
    EXPECT_EQ(*json::encode(FanMode{FanMode::Constant{2000}}), R"({"constant":{"rpm":2000.0}})");
    EXPECT_EQ(*json::encode(FanMode{FanMode::Curve{"cpu.avg", {{pointID, 40, 1200}}, std::nullopt}}),
              R"({"curve":{"points":[{"id":"6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B","rpm":1200.0,"temp":40.0}],)"
              R"("sensorID":"cpu.avg"}})");
    const auto profile = json::encodeJson(FanMode{FanMode::Profile{CoolingProfile::balanced()}});
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["profile"]["_0"]["id"], "00000000-0000-0000-0000-000000000011");
}

TEST(FanModeTest, AbsentSystemBelowIsNotFalse)
{
    const auto absent = json::decode<FanMode>(R"({"curve":{"sensorID":"x","points":[]}})");
    const auto null = json::decode<FanMode>(R"({"curve":{"sensorID":"x","points":[],"systemBelow":null}})");
    const auto no = json::decode<FanMode>(R"({"curve":{"sensorID":"x","points":[],"systemBelow":false}})");
    ASSERT_TRUE(absent && null && no);
    EXPECT_EQ(absent->as<FanMode::Curve>()->systemBelow, std::nullopt);
    EXPECT_EQ(*absent, *null);
    EXPECT_EQ(no->as<FanMode::Curve>()->systemBelow, false);
    EXPECT_NE(*absent, *no);
}

TEST(FanModeTest, DecodingNeedsExactlyOneCaseKey)
{
    const char* const keyCount = "Invalid number of keys found, expected one.";
    struct Case
    {
        const char* text;
        const char* error; // null: decodes
        const char* path = "";
    };
    // The documented text stays exact; where it applies is told apart.
    const Case cases[] = {
        {R"({"auto":{}})", nullptr},
        {R"({"constant":{"rpm":1800},"note":"x"})", nullptr}, // a key naming no case is ignored
        {R"({"auto":{},"constant":{"rpm":1800}})", keyCount},
        {R"({})", keyCount},
        {R"({"manual":{"rpm":1800}})", keyCount},
        {R"([])", keyCount},
        {R"({"constant":{}})", "No value associated with key \"rpm\".", "constant"},
        {R"({"constant":{"rpm":"fast"}})", "Expected a number.", "constant.rpm"},
        {R"({"sensor":{"sensorID":"a","startTemp":40}})", "No value associated with key \"maxTemp\".", "sensor"},
        {R"({"curve":{"sensorID":"a","points":[{"temp":1,"rpm":2}]}})", "No value associated with key \"id\".",
         "curve.points[0]"},
        {R"({"profile":{}})", "No value associated with key \"_0\".", "profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mode = json::decode<FanMode>(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(mode);
        } else {
            ASSERT_FALSE(mode);
            EXPECT_EQ(mode.error(), (json::CodecError {c.error, c.path}));
        }
    }
}

TEST(FanModeTest, CurvesWithFreshPointIdentitiesDiffer)
{
    const FanMode a = FanMode::Curve{"cpu.avg", {{Uuid::random(), 40, 1200}}, std::nullopt};
    const FanMode b = FanMode::Curve{"cpu.avg", {{Uuid::random(), 40, 1200}}, std::nullopt};
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a);
    EXPECT_TRUE(FanMode{}.isAuto());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
