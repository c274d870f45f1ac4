#include "app/model/Preset.h"

#include <string>

#include <gtest/gtest.h>

#include "app/model/MenuBarConfig.h"
#include "app/model/PowerSourceRules.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

std::vector<std::string> names(const std::vector<Preset>& presets)
{
    std::vector<std::string> result;
    for (const auto& preset : presets)
        result.push_back(preset.name);
    return result;
}

TEST(PresetTest, BuiltInsInDisplayOrderWithCoolChassisOnlyWithChassisSensors)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(Preset::builtIns(false)), (Names{"Automatic", "Quiet", "Balanced", "Performance", "Full Blast"}));
    EXPECT_EQ(names(Preset::builtIns(true)),
              (Names{"Automatic", "Quiet", "Balanced", "Cool Chassis", "Performance", "Full Blast"}));
}

TEST(PresetTest, BuiltInsHaveFixedIdentitiesSharedWithTheirProfiles)
{
    const struct
    {
        const Preset& preset;
        const char* id;
        Preset::Kind kind;
        const CoolingProfile* profile;
    } cases[] = {
        {Preset::automatic(), "00000000-0000-0000-0000-000000000001", Preset::Kind::automatic, nullptr},
        {Preset::fullBlast(), "00000000-0000-0000-0000-000000000002", Preset::Kind::fullBlast, nullptr},
        {Preset::quiet(), "00000000-0000-0000-0000-000000000014", Preset::Kind::builtIn, &CoolingProfile::quiet()},
        {Preset::balanced(), "00000000-0000-0000-0000-000000000011", Preset::Kind::builtIn,
         &CoolingProfile::balanced()},
        {Preset::coolChassis(), "00000000-0000-0000-0000-000000000012", Preset::Kind::builtIn,
         &CoolingProfile::coolChassis()},
        {Preset::performance(), "00000000-0000-0000-0000-000000000013", Preset::Kind::builtIn,
         &CoolingProfile::performance()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.preset.id.string(), c.id);
        EXPECT_EQ(c.preset.kind, c.kind);
        EXPECT_TRUE(c.preset.modes.empty());
        if (c.profile) {
            ASSERT_TRUE(c.preset.profile);
            EXPECT_EQ(*c.preset.profile, *c.profile);
            EXPECT_EQ(c.preset.name, c.profile->name);
        } else {
            EXPECT_FALSE(c.preset.profile);
        }
        const auto written = json::encodeJson(c.preset);
        ASSERT_TRUE(written);
        EXPECT_EQ((*written)["modes"], json::Json::object());
        EXPECT_EQ(written->contains("profile"), c.profile != nullptr);
        EXPECT_EQ(json::decodeJson<Preset>(*written), c.preset);
    }
    // Built once: every use sees the same points.
    EXPECT_EQ(&Preset::quiet(), &Preset::quiet());
    EXPECT_EQ(Preset::builtIns(true)[3], Preset::coolChassis());
}

TEST(PresetTest, ModesAreKeyedByDecimalFanIndex)
{
    const char* base = R"({"id":"00000000-0000-0000-0000-0000000000AA","name":"Mine","kind":"custom",)";
    const auto preset =
        json::decode<Preset>(std::string(base) + R"("modes":{"1":{"auto":{}},"0":{"constant":{"rpm":3000}}}})");
    ASSERT_TRUE(preset);
    ASSERT_EQ(preset->modes.size(), 2u);
    EXPECT_TRUE(preset->modes.at(1).isAuto());
    EXPECT_EQ(preset->modes.at(0).as<FanMode::Constant>()->rpm, 3000);
    EXPECT_FALSE(preset->profile);

    for (const char* rest : {R"("modes":{"fan1":{"auto":{}}}})", R"("modes":{"0":{"turbo":{}}}})", R"("profile":null})",
                             R"("modes":[]})"}) {
        SCOPED_TRACE(rest);
        EXPECT_FALSE(json::decode<Preset>(std::string(base) + rest));
    }
    EXPECT_FALSE(json::decode<Preset>(
        R"({"id":"00000000-0000-0000-0000-0000000000AA","name":"Mine","kind":"manual","modes":{}})"));
}

// Decodes `text` as T and writes it again: the stored text when the value survived whole.
template <class T>
Expected<std::string, json::CodecError> roundTrip(const std::string& text)
{
    const auto value = json::decode<T>(text);
    if (!value)
        return makeUnexpected(value.error());
    return json::encode(*value);
}

TEST(PresetTest, FanIndexesAndThresholdsKeepTheFullSixtyFourBitRange)
{
    // Beyond 32 bits a narrower field made the whole preset, label layout or rule set unreadable;
    // beyond 63 bits the value is refused, never wrapped to a negative one. Each text is
    // `before` + value + `after`, written back exactly as read.
    const std::string preset = R"({"id":"00000000-0000-0000-0000-0000000000AA","kind":"custom","modes":{)";
    const std::string layout = R"({"customSensorID":"x","fanIndex":)";
    const std::string layoutEnd = R"(,"items":[],"layout":"Single line","showControlMarker":true,"showIcon":true})";
    const struct
    {
        std::string before;
        std::string value;
        std::string after;
        Expected<std::string, json::CodecError> (*roundTrip)(const std::string&);
    } cases[] = {
        {preset + R"("0":{"auto":{}},")", "2147483648", R"(":{"auto":{}}},"name":"Mine"})", roundTrip<Preset>},
        {preset + R"("0":{"auto":{}},")", "9223372036854775807", R"(":{"auto":{}}},"name":"Mine"})", roundTrip<Preset>},
        {preset + R"(")", "-9223372036854775808", R"(":{"auto":{}},"0":{"auto":{}}},"name":"Mine"})", roundTrip<Preset>},
        {layout, "1099511627776", layoutEnd, roundTrip<MenuBarConfig>},
        {layout, "9223372036854775807", layoutEnd, roundTrip<MenuBarConfig>},
        {R"({"enabled":true,"lowBatteryThreshold":)", "3000000000", "}", roundTrip<PowerSourceRules>},
        {R"({"enabled":true,"lowBatteryThreshold":)", "9223372036854775807", "}", roundTrip<PowerSourceRules>},
    };
    for (const auto& c : cases) {
        const std::string text = c.before + c.value + c.after;
        SCOPED_TRACE(text);
        const auto written = c.roundTrip(text);
        ASSERT_TRUE(written) << written.error().message;
        EXPECT_EQ(*written, text);
        if (c.value.front() != '-') {
            EXPECT_FALSE(c.roundTrip(c.before + "9223372036854775808" + c.after));
            EXPECT_FALSE(c.roundTrip(c.before + "18446744073709551615" + c.after));
        }
    }
}

TEST(PresetTest, PowerBucketFollowsSourceLevelAndLowBatteryPreset)
{
    const Uuid low = Preset::quiet().id;
    const struct
    {
        bool onAC;
        std::optional<int> level;
        std::optional<int> threshold;
        std::optional<Uuid> lowPreset;
        PowerSourceRules::Bucket expected;
    } cases[] = {
        {true, 5, 20, low, PowerSourceRules::Bucket::ac},
        {false, 20, 20, low, PowerSourceRules::Bucket::lowBattery},
        {false, 21, 20, low, PowerSourceRules::Bucket::battery},
        {false, 10, 20, std::nullopt, PowerSourceRules::Bucket::battery},
        {false, std::nullopt, 20, low, PowerSourceRules::Bucket::battery},
        {false, 10, std::nullopt, low, PowerSourceRules::Bucket::battery},
    };
    for (const bool enabled : {true, false}) {
        for (const auto& c : cases) {
            PowerSourceRules rules;
            rules.enabled = enabled;
            rules.lowBatteryThreshold = c.threshold;
            rules.lowBatteryPresetID = c.lowPreset;
            EXPECT_EQ(rules.bucket(c.onAC, c.level), c.expected);
        }
    }
}

TEST(PresetTest, PowerRulesKeepAbsentChoicesAbsent)
{
    EXPECT_EQ(*json::encode(PowerSourceRules{}), R"({"enabled":false})");
    PowerSourceRules enabledOnly;
    enabledOnly.enabled = true;
    EXPECT_EQ(json::decode<PowerSourceRules>(R"({"enabled":true,"acPresetID":null})"), enabledOnly);
    PowerSourceRules rules{true, Preset::balanced().id, std::nullopt, 15, Preset::quiet().id};
    EXPECT_EQ(json::decode<PowerSourceRules>(*json::encode(rules)), rules);
    EXPECT_FALSE(json::decode<PowerSourceRules>(R"({"acPresetID":"00000000-0000-0000-0000-000000000001"})"));
    EXPECT_FALSE(json::decode<PowerSourceRules>(R"({"enabled":true,"lowBatteryThreshold":12.5})"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
