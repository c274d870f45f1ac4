#include "app/model/CoolingProfile.h"
#include "app/model/ProfileEvaluator.h"
#include "platform/json/JsonCodec.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const double nan = std::nan("");

// One hardware reading as the profile sees it.
struct World
{
    std::map<std::string, double> values;
    std::set<std::string> discovered;
    std::map<std::string, std::vector<std::string>> aggregateInputs;
    std::set<std::string> degraded;
    bool gpuPowerGated = false;

    // Every sensor with a value counts as discovered unless the case says otherwise.
    static World reading(std::map<std::string, double> values)
    {
        World world;
        for (const auto& [id, value] : values)
            world.discovered.insert(id);
        world.values = std::move(values);
        return world;
    }

    ProfileEvaluation evaluate(const CoolingProfile& profile, TemperatureUnit unit = TemperatureUnit::celsius) const
    {
        const auto lookup = [this](const std::string& id) -> std::optional<double> {
            const auto found = values.find(id);
            return found == values.end() ? std::nullopt : std::optional<double>(found->second);
        };
        return profile.evaluate(lookup, discovered, aggregateInputs, degraded, gpuPowerGated, unit);
    }
};

SensorCurve curve(const std::string& name,
                  const std::string& sensorID,
                  std::vector<std::pair<double, double>> points,
                  bool optionalOnHardware = false)
{
    SensorCurve result;
    result.name = name;
    result.sensorID = sensorID;
    result.optionalOnHardware = optionalOnHardware;
    for (const auto& [temp, percent] : points)
        result.points.push_back(PercentCurvePoint{Uuid::random(), temp, percent});
    return result;
}

CoolingProfile
profileOf(std::vector<SensorCurve> curves, double floor = 0, std::optional<TargetTempConfig> target = std::nullopt)
{
    CoolingProfile profile;
    profile.name = "Test";
    profile.curves = std::move(curves);
    profile.floorPercent = floor;
    profile.targetTemp = std::move(target);
    return profile;
}

const SensorCurve chipRamp = curve("Chip", "chip.max", {{40, 0}, {80, 80}}); // percent = 2 × (t − 40)

TEST(CoolingProfileTest, EvaluationPicksTheHighestInputAndNamesIt)
{
    World gated = World::reading({{"gpu.max", 5}});
    gated.gpuPowerGated = true;
    World degraded = World::reading({{"chip.max", 60}});
    degraded.degraded = {"chip.max"};
    World cpuAvgOnly = World::reading({{"cpu.avg", 60}, {"gpu.max", 75}});
    World infiniteCore = World::reading(
        {{"smc:Tp01", 60}, {"smc:Tp02", std::numeric_limits<double>::infinity()}, {"cpu.max", 60}});
    infiniteCore.aggregateInputs = {{"chip.max", {"cpu.max"}}, {"cpu.max", {"smc:Tp01", "smc:Tp02"}}};
    SensorCurve cpuOnly = chipRamp;
    cpuOnly.chipFilter = ChipSensorFilter::cpuOnly;
    SensorCurve disabled = curve("Off", "smc:TX", {{1, 100}});
    disabled.enabled = false;
    const TargetTempConfig target70{true, "cpu.avg", 70, 10};
    const SensorCurve optionalPalm = curve("Palm Rest Left", "smc:Ts0P", {{20, 0}, {40, 100}}, true);

    const struct
    {
        const char* name;
        CoolingProfile profile;
        World world;
        double demand;
        const char* label;
        bool missing;
        int count;
    } cases[] = {
        {"balanced at 65", CoolingProfile::balanced(), World::reading({{"chip.max", 65}}), 30, "Chip (65°C)", false, 1},
        {"curve at zero names itself", CoolingProfile::balanced(), World::reading({{"chip.max", 44}}), 0, "Chip (44°C)",
         false, 1},
        {"curve ties the floor", profileOf({chipRamp}, 20), World::reading({{"chip.max", 50}}), 20, "Chip (50°C)",
         false, 1},
        {"curve below the floor", profileOf({chipRamp}, 20), World::reading({{"chip.max", 49.5}}), 20,
         "Minimum floor (20%)", false, 1},
        {"floor rounds halves away", profileOf({chipRamp}, 12.5), World::reading({{"chip.max", 40}}), 12.5,
         "Minimum floor (13%)", false, 1},
        {"floor above 100", profileOf({chipRamp}, 150), World::reading({{"chip.max", 40}}), 100, "Minimum floor (100%)",
         false, 1},
        {"floor not a number", profileOf({chipRamp}, nan), World::reading({{"chip.max", 50}}), 20, "Chip (50°C)", false,
         1},
        {"later tie takes the label", profileOf({chipRamp, curve("Palm", "smc:Ts0P", {{20, 0}, {40, 40}})}),
         World::reading({{"chip.max", 60}, {"smc:Ts0P", 40}}), 40, "Palm (40°C)", false, 2},
        {"quiet without chassis sensors", CoolingProfile::quiet(), World::reading({{"chip.max", 45}}), 0, "Chip (45°C)",
         false, 1},
        {"disabled curves are ignored", profileOf({disabled, chipRamp}), World::reading({{"chip.max", 50}}), 20,
         "Chip (50°C)", false, 1},
        {"target raises demand", profileOf({chipRamp}, 0, target70),
         World::reading({{"chip.max", 45}, {"cpu.avg", 72}}), 70, "Target 70°C (72°C)", false, 2},
        {"curve keeps a tie with the target", profileOf({chipRamp}, 0, target70),
         World::reading({{"chip.max", 70}, {"cpu.avg", 71}}), 60, "Chip (70°C)", false, 2},
        {"target alone", profileOf({}, 0, target70), World::reading({{"cpu.avg", 70}}), 50, "Target 70°C (70°C)", false,
         1},
        {"gated graphics counts as idle", profileOf({chipRamp}), gated, 0, "Chip (idle)", false, 1},
        {"cpu only falls back to the average", profileOf({cpuOnly}), cpuAvgOnly, 40, "Chip (60°C)", false, 1},
        {"chip reads its discovered inputs", profileOf({chipRamp}), cpuAvgOnly, 70, "Chip (75°C)", false, 1},
        {"chip falls back to the hotter group", profileOf({chipRamp}),
         World::reading({{"cpu.avg", 60}, {"gpu.avg", 75}}), 70, "Chip (75°C)", false, 1},
        // Unusable inputs: the fan runs at full speed and the label says why.
        {"missing sensor after a good curve",
         profileOf({chipRamp, curve("Palm", "smc:Ts0P", {{20, 0}, {40, 40}}), curve("Never", "smc:Nope", {{1, 1}})}),
         World::reading({{"chip.max", 60}}), 100, "Palm unavailable — max speed", true, 1},
        {"implausibly hot", profileOf({chipRamp}), World::reading({{"chip.max", 130}}), 100,
         "Chip unavailable — max speed", true, 0},
        {"implausibly cold", profileOf({chipRamp}), World::reading({{"chip.max", 1}}), 100,
         "Chip unavailable — max speed", true, 0},
        {"reading not a number", profileOf({chipRamp}), World::reading({{"chip.max", nan}}), 100,
         "Chip unavailable — max speed", true, 0},
        {"reading infinite", profileOf({chipRamp}),
         World::reading({{"chip.max", -std::numeric_limits<double>::infinity()}}), 100, "Chip unavailable — max speed",
         true, 0},
        {"aggregate input infinite", profileOf({chipRamp}), infiniteCore, 100, "Chip unavailable — max speed", true, 0},
        {"degraded aggregate", profileOf({chipRamp}), degraded, 100, "Chip unavailable — max speed", true, 0},
        {"invalid stored curve", profileOf({curve("Bent", "chip.max", {{80, 0}, {40, 100}})}),
         World::reading({{"chip.max", 50}}), 100, "Bent curve invalid — max speed", true, 0},
        {"nothing enabled", profileOf({disabled}), World::reading({{"chip.max", 50}}), 100,
         "No active sensor inputs — max speed", true, 0},
        {"only optional and absent", profileOf({optionalPalm}), World::reading({{"chip.max", 50}}), 100,
         "No active sensors available — max speed", true, 0},
        {"target out of range", profileOf({chipRamp}, 0, TargetTempConfig{true, "cpu.avg", 130, 10}),
         World::reading({{"chip.max", 50}, {"cpu.avg", 50}}), 100, "Target temperature invalid — max speed", true, 1},
        {"target sensor missing", profileOf({chipRamp}, 0, target70), World::reading({{"chip.max", 50}}), 100,
         "Target sensor unavailable — max speed", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = c.world.evaluate(c.profile);
        EXPECT_DOUBLE_EQ(result.rawDemand, c.demand);
        EXPECT_EQ(result.winningInput, c.label);
        EXPECT_EQ(result.sensorMissing, c.missing);
        EXPECT_EQ(result.availableSensorCount, c.count);
    }
}

TEST(CoolingProfileTest, LabelsFollowTheTemperatureUnit)
{
    const World world = World::reading({{"chip.max", 45}, {"cpu.avg", 72}});
    EXPECT_EQ(world.evaluate(profileOf({chipRamp}), TemperatureUnit::fahrenheit).winningInput, "Chip (113°F)");
    EXPECT_EQ(
        world.evaluate(profileOf({chipRamp}, 0, TargetTempConfig{true, "cpu.avg", 70, 10}), TemperatureUnit::fahrenheit)
            .winningInput,
        "Target 158°F (162°F)");
}

TEST(CoolingProfileTest, ChipResolutionUsesAggregateInputs)
{
    World world = World::reading({{"cpu.max", 60}, {"gpu.max", 70}, {"chip.max", 99}});
    world.aggregateInputs["chip.max"] = {"cpu.max", "gpu.max"};
    // The inputs decide, not the aggregate's own reading.
    EXPECT_EQ(world.evaluate(profileOf({chipRamp})).winningInput, "Chip (70°C)");

    // A sleeping graphics processor drops out of the maximum…
    world.gpuPowerGated = true;
    world.values["gpu.max"] = 3;
    EXPECT_EQ(world.evaluate(profileOf({chipRamp})).winningInput, "Chip (60°C)");
    // …but a failed processor input fails the whole chip reading.
    world.values.erase("cpu.max");
    EXPECT_EQ(world.evaluate(profileOf({chipRamp})).winningInput, "Chip unavailable — max speed");

    // An aggregate with its own inputs is the hottest of them, and fails with any of them.
    World airflow = World::reading({{"smc:TaLP", 30}, {"smc:TaRP", 35}});
    airflow.aggregateInputs["chassis.airflow"] = {"smc:TaLP", "smc:TaRP"};
    const auto airflowCurve = curve("Airflow", "chassis.airflow", {{30, 0}, {40, 100}});
    EXPECT_EQ(airflow.evaluate(profileOf({airflowCurve})).winningInput, "Airflow (35°C)");
    airflow.values["smc:TaRP"] = 200;
    EXPECT_TRUE(airflow.evaluate(profileOf({airflowCurve})).sensorMissing);
}

TEST(CoolingProfileTest, PreparedEvaluationFollowsSensorsThatMoveOrGo)
{
    // Prepared once for a discovery; each reading may list the sensors in another order or
    // without some of them, and must never be read at a position an earlier reading left behind.
    std::set<std::string> discovered{"smc:L", "smc:R", "smc:c1", "smc:c2", "cpu.max"};
    const std::map<std::string, std::vector<std::string>> aggregateInputs{{"cpu.max", {"smc:c1", "smc:c2"}}};
    const CoolingProfile profile = profileOf({curve("Left", "smc:L", {{40, 0}, {80, 80}}),
                                              curve("Right", "smc:R", {{40, 0}, {80, 100}}, true),
                                              curve("CPU", "cpu.max", {{40, 0}, {90, 100}})});
    ProfileEvaluator evaluator(profile, discovered, aggregateInputs);
    const auto sensor = [](const std::string& id, double value) { return Sensor{id, id, SensorGroup::cpu, value}; };
    const struct
    {
        std::vector<Sensor> sensors;
        double demand;
        std::string label;
    } cases[] = {
        {{sensor("smc:L", 60), sensor("smc:R", 50), sensor("smc:c1", 45), sensor("smc:c2", 50)}, 40, "Left (60°C)"},
        {{sensor("smc:c2", 40), sensor("smc:R", 70), sensor("smc:L", 50), sensor("smc:c1", 65)}, 75, "Right (70°C)"},
        {{sensor("smc:c1", 90), sensor("smc:L", 70), sensor("smc:c2", 41)}, 100, "Right unavailable — max speed"},
        {{sensor("smc:L", 70), sensor("smc:R", 30), sensor("smc:c1", 60)}, 100, "CPU unavailable — max speed"},
        {{sensor("smc:c1", 80), sensor("smc:c2", 45), sensor("smc:L", 60), sensor("smc:R", 20)}, 80, "CPU (80°C)"},
    };
    for (const auto& c : cases) {
        const auto result = evaluator.evaluate(c.sensors, {}, false, TemperatureUnit::celsius);
        EXPECT_EQ(result.rawDemand, c.demand) << c.label;
        EXPECT_EQ(result.winningInput, c.label);
        const auto lookup = [&](const std::string& id) -> std::optional<double> {
            const Sensor* found = findSensor(c.sensors, id);
            return found ? std::optional(found->value) : std::nullopt;
        };
        EXPECT_EQ(result, profile.evaluate(lookup, discovered, aggregateInputs, {}, false, TemperatureUnit::celsius));
    }
}

TEST(CoolingProfileTest, ValidationNamesTheFirstProblem)
{
    SensorCurve disabledBad = curve("Off", "chip.max", {{nan, 1}});
    disabledBad.enabled = false;
    const struct
    {
        const char* name;
        CoolingProfile profile;
        std::optional<std::string> error;
    } cases[] = {
        {"nothing", profileOf({}, 0, TargetTempConfig{false, "cpu.avg", 70, 10}),
         "Enable at least one sensor curve or a target temperature."},
        {"target alone", profileOf({}, 0, TargetTempConfig{true, "cpu.avg", 70, 10}), std::nullopt},
        {"repairable curve", profileOf({curve("Chip", "chip.max", {{80, 100}, {40, 0}, {200, 50}})}), std::nullopt},
        {"one usable point", profileOf({curve("Palm Rest Left", "smc:Ts0P", {{40, 10}, {nan, 20}})}),
         "Curve “Palm Rest Left” needs at least 2 valid points with increasing temperatures."},
        {"disabled bad curve", profileOf({disabledBad, chipRamp}), std::nullopt},
        {"zero band", profileOf({chipRamp}, 0, TargetTempConfig{true, "cpu.avg", 70, 0}),
         "Target temperature must be a valid temperature between 0 and 125 °C."},
        {"disabled bad target", profileOf({chipRamp}, 0, TargetTempConfig{false, "cpu.avg", 700, 0}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.profile.validationError(), c.error);
    }
}

TEST(CoolingProfileTest, ThermalCap)
{
    SensorCurve reaches95 = curve("Hot", "chip.max", {{40, 0}, {80, 95}});
    SensorCurve disabledHot = reaches95;
    disabledHot.enabled = false;
    const struct
    {
        const char* name;
        CoolingProfile profile;
        bool capped;
    } cases[] = {
        {"quiet", CoolingProfile::quiet(), true},
        {"balanced", CoolingProfile::balanced(), false},
        {"cool chassis", CoolingProfile::coolChassis(), false},
        {"performance", CoolingProfile::performance(), false},
        {"reaches 95", profileOf({reaches95}), false},
        {"only a disabled curve reaches 95", profileOf({disabledHot, chipRamp}), true},
        {"no curves", profileOf({}), true},
        {"high floor", profileOf({chipRamp}, 95), false},
        {"enabled target", profileOf({chipRamp}, 0, TargetTempConfig{true, "cpu.avg", 70, 10}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.profile.isThermalCapped(), c.capped);
    }
}

TEST(CoolingProfileTest, SpeedFromDemandStaysInTheFanRange)
{
    const Fan fan{0, "Left", 1200, 6000, 0, 0, false};
    const Fan inverted{1, "Right", 6000, 1200, 0, 0, false};
    const Fan huge{2, "Odd", -1e308, 1e308, 0, 0, false};
    const struct
    {
        const Fan& fan;
        double demand;
        double rpm;
    } cases[] = {
        {fan, 50, 3600},  {fan, 0, 1200},       {fan, -20, 1200},  {fan, 140, 6000},
        {fan, nan, 6000}, {inverted, 50, 1200}, {huge, 50, 1e308}, {fan, std::numeric_limits<double>::infinity(), 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fan.name << " " << c.demand);
        EXPECT_EQ(CoolingProfile::rpm(c.demand, c.fan), c.rpm);
    }
}

TEST(CoolingProfileTest, DuplicateSharesNoIdentity)
{
    const CoolingProfile& original = CoolingProfile::balanced();
    const CoolingProfile copy = original.duplicated();
    EXPECT_EQ(copy.name, "Balanced Copy");
    EXPECT_FALSE(copy.isBuiltIn);
    EXPECT_NE(copy.id, original.id);
    ASSERT_EQ(copy.curves.size(), original.curves.size());
    EXPECT_NE(copy.curves[0].id, original.curves[0].id);
    for (std::size_t i = 0; i < copy.curves[0].points.size(); ++i) {
        EXPECT_NE(copy.curves[0].points[i].id, original.curves[0].points[i].id);
        EXPECT_EQ(copy.curves[0].points[i].percent, original.curves[0].points[i].percent);
    }
    EXPECT_EQ(copy.response, original.response);
    EXPECT_EQ(copy.autoAtIdle, original.autoAtIdle);
    EXPECT_EQ(original.duplicated("Mine").name, "Mine");
}

TEST(CoolingProfileTest, BuiltInsAreValidAndStable)
{
    for (const CoolingProfile* profile : {&CoolingProfile::quiet(), &CoolingProfile::balanced(),
                                          &CoolingProfile::coolChassis(), &CoolingProfile::performance()}) {
        SCOPED_TRACE(profile->name);
        EXPECT_TRUE(profile->isBuiltIn);
        EXPECT_EQ(profile->validationError(), std::nullopt);
        for (const auto& c : profile->curves) {
            EXPECT_TRUE(c.isValid());
            EXPECT_EQ(c.sanitized(), c);
        }
    }
    EXPECT_EQ(CoolingProfile::coolChassis().curves[2].id.string(), "00000000-0000-0000-0003-000000000012");
    EXPECT_EQ(CoolingProfile::chassisSensorIDs(), (std::set<std::string>{"smc:Ts0P", "smc:Ts1P", "chassis.airflow"}));
}

TEST(CoolingProfileTest, BuiltInsMatchTheirTablesValueByValue)
{
    using Points = std::vector<std::pair<double, double>>;
    struct Curve
    {
        const char* id;
        const char* name;
        const char* sensorID;
        bool optionalOnHardware;
        Points points;
    };
    const Points chip {{45, 0}, {55, 10}, {65, 30}, {75, 55}, {80, 80}, {85, 100}};
    const struct
    {
        const CoolingProfile& profile;
        const char* id;
        const char* name;
        double response;
        bool autoAtIdle;
        std::vector<Curve> curves;
    } cases[] = {
        {CoolingProfile::quiet(), "00000000-0000-0000-0000-000000000014", "Quiet", 0, true,
         {{"00000000-0000-0000-0001-000000000014", "Chip", "chip.max", false,
           {{45, 0}, {57.8, 9}, {70.3, 15}, {77.2, 33}, {82.6, 47}, {86.9, 52}}},
          {"00000000-0000-0000-0002-000000000014", "Palm Rest Left", "smc:Ts0P", true,
           {{27, 0}, {29, 2.5}, {31, 10}, {34, 20}, {38, 32.5}, {42, 40}}},
          {"00000000-0000-0000-0003-000000000014", "Palm Rest Right", "smc:Ts1P", true,
           {{25, 0}, {27, 2.5}, {29, 10}, {32, 20}, {36, 32.5}, {40, 40}}},
          {"00000000-0000-0000-0004-000000000014", "Airflow", "chassis.airflow", true,
           {{33, 0}, {36, 2.5}, {40, 10}, {44, 17.5}, {50, 27.5}, {60, 40}}}}},
        {CoolingProfile::balanced(), "00000000-0000-0000-0000-000000000011", "Balanced", 0.2, true,
         {{"00000000-0000-0000-0001-000000000011", "Chip", "chip.max", false, chip}}},
        {CoolingProfile::coolChassis(), "00000000-0000-0000-0000-000000000012", "Cool Chassis", 0.2, false,
         {{"00000000-0000-0000-0001-000000000012", "Chip", "chip.max", false, chip},
          {"00000000-0000-0000-0002-000000000012", "Palm Rest Left", "smc:Ts0P", true,
           {{26, 0}, {29, 25}, {31, 40}, {34, 60}, {38, 85}, {42, 100}}},
          {"00000000-0000-0000-0003-000000000012", "Palm Rest Right", "smc:Ts1P", true,
           {{25, 0}, {27.1, 22}, {29, 40}, {32, 60}, {36, 85}, {40, 100}}},
          {"00000000-0000-0000-0004-000000000012", "Airflow", "chassis.airflow", true,
           {{32, 0}, {35.5, 18}, {40, 40}, {44, 55}, {50, 75}, {60, 100}}}}},
        {CoolingProfile::performance(), "00000000-0000-0000-0000-000000000013", "Performance", 1.0, false,
         {{"00000000-0000-0000-0001-000000000013", "Chip", "chip.max", false,
           {{35, 15}, {45, 25}, {55, 40}, {65, 55}, {72, 70}, {77, 85}, {81, 95}, {85, 100}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CoolingProfile& p = c.profile;
        EXPECT_EQ(p.id.string(), c.id);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.response, c.response);
        EXPECT_EQ(p.autoAtIdle, c.autoAtIdle);
        EXPECT_EQ(p.floorPercent, 0);
        EXPECT_FALSE(p.targetTemp);
        EXPECT_TRUE(p.isBuiltIn);
        ASSERT_EQ(p.curves.size(), c.curves.size());
        for (std::size_t i = 0; i < c.curves.size(); ++i) {
            const auto& expected = c.curves[i];
            const auto& actual = p.curves[i];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(actual.id.string(), expected.id);
            EXPECT_EQ(actual.name, expected.name);
            EXPECT_EQ(actual.sensorID, expected.sensorID);
            EXPECT_EQ(actual.optionalOnHardware, expected.optionalOnHardware);
            EXPECT_TRUE(actual.enabled);
            EXPECT_FALSE(actual.chipFilter);
            Points points;
            for (const auto& point : actual.points)
                points.emplace_back(point.temp, point.percent);
            EXPECT_EQ(points, expected.points);
        }
    }
}

TEST(CoolingProfileTest, JsonKeepsAnAbsentTargetAbsent)
{
    CoolingProfile profile = CoolingProfile::coolChassis().duplicated("Mine");
    const auto written = json::encodeJson(profile);
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->contains("targetTemp"));
    EXPECT_EQ(json::decodeJson<CoolingProfile>(*written), profile);

    profile.targetTemp = TargetTempConfig{true, "cpu.avg", 70, 10};
    EXPECT_EQ(json::decode<CoolingProfile>(*json::encode(profile)), profile);

    json::Json missing = *written;
    missing.erase("response");
    EXPECT_FALSE(json::decodeJson<CoolingProfile>(missing));
    profile.floorPercent = nan;
    EXPECT_FALSE(json::encode(profile));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
